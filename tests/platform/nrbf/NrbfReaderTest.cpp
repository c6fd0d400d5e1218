// The reader against streams Mono's BinaryFormatter wrote, and against damaged and hostile bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/nrbf/NrbfCollections.h"
#include "platform/nrbf/NrbfJson.h"
#include "platform/nrbf/NrbfReader.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<std::string>& allFixtures() {
    static const std::vector<std::string> names = {
        "coin_default.dat",      "lastlevel_played.dat", "vsstat_played.dat",      "challenges_three.dat",
        "challenges_shared.dat", "challenges_nulls.dat", "challenges_unicode.dat", "owned_three.dat",
        "active_both.dat",       "active_trailing.dat",  "owned_empty.dat",        "shapes.dat"};
    return names;
}

// A little builder for hand-made streams.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& str(const std::string& s) {
        u8(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& header(int32_t root = 1) { return u8(0).i32(root).i32(-1).i32(1).i32(0); }
    Bytes& library(int32_t id = 2) { return u8(12).i32(id).str("Lib"); }
    // ClassWithMembersAndTypes with one Int32 member "coin"
    Bytes& coinClass(int32_t id = 1) { return u8(5).i32(id).str("CoinStore").i32(1).str("coin").u8(0).u8(8).i32(2); }
};

}  // namespace

TEST(NrbfReader, ShapesFixtureDecodesEveryKindOfRecord) {
    const std::vector<uint8_t> bytes = fixture("shapes.dat");
    const nrbf::ReadResult result = nrbf::read(bytes);
    ASSERT_TRUE(result) << result.error;
    const nrbf::ClassObject* root = result.document->root.asObject();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->className, "Shapes");
    EXPECT_EQ(root->library, "ringhop-peer, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    // A reference back to the root resolves to the very same object.
    EXPECT_EQ(root->find("self")->asObject(), root);

    const nlohmann::ordered_json v = nrbf::toJson(result.document->root);
    const nlohmann::ordered_json expected = nlohmann::ordered_json::parse(R"({
        "flag": true, "small": 200, "tiny": -5, "letter": "é", "half": -1234, "uhalf": 65000,
        "uword": 4000000000, "big": -9000000000000, "ubig": 18000000000000000000, "ratio": 0.5,
        "precise": 2.25, "money": "12.345", "when": 637135310450000000, "span": 900000000,
        "text": "hello", "nothing": null, "boxed": 7, "mixed": [1, "two", null, 3.5, null, null],
        "numbers": [1, -2, 3], "grid": [[1, 2, 3], [4, 5, 6]], "jagged": [["a", "b"], null, []],
        "kind": 1, "self": null, "counts": [4, 5]})");
    for (const auto& [name, want] : expected.items()) {
        EXPECT_EQ(v.at(name), want) << name;
    }
    const nlohmann::ordered_json& sparse = v.at("sparse");
    ASSERT_EQ(sparse.size(), 300u);
    EXPECT_TRUE(sparse[0].is_null());
    EXPECT_TRUE(sparse[298].is_null());
    EXPECT_EQ(sparse[299], "last");
    const std::span<const int32_t> lengths = root->find("grid")->asArray()->lengths;
    EXPECT_EQ(std::vector<int32_t>(lengths.begin(), lengths.end()), (std::vector<int32_t>{2, 3}));
}

TEST(NrbfReader, UntypedStreamNeedsMemberTypesFromOutOfBand) {
    const std::vector<uint8_t> typed = fixture("shapes.dat");
    const std::vector<uint8_t> untyped = fixture("shapes_untyped.dat");
    const nrbf::ReadResult reference = nrbf::read(typed);
    ASSERT_TRUE(reference);

    // Without knowing Shapes' primitive members the raw bytes cannot be told apart from records.
    EXPECT_FALSE(nrbf::read(untyped));

    nrbf::ReaderOptions options;
    const std::span<const nrbf::TypeInfo> shapesTypes = reference.document->root.asObject()->memberTypes;
    options.memberTypes = [&](std::string_view name,
                              std::span<const std::string_view>) -> std::span<const nrbf::TypeInfo> {
        if (name == "Shapes") return shapesTypes;
        return {};
    };
    const nrbf::ReadResult result = nrbf::read(untyped, options);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(nrbf::toJson(result.document->root), nrbf::toJson(reference.document->root));
}

TEST(NrbfReader, StopsAtMessageEndAndIgnoresTrailingBytes) {
    std::vector<uint8_t> bytes = fixture("coin_default.dat");
    const size_t length = bytes.size();
    bytes.insert(bytes.end(), {0xde, 0xad, 0x0b, 0x05, 0xff});
    const nrbf::ReadResult result = nrbf::read(bytes);
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.consumed, length);
    EXPECT_EQ(result.document->root.asObject()->find("coin")->asInt32(), 50);
}

TEST(NrbfReader, SharedStringsAndNullRunsResolve) {
    const nrbf::ReadResult shared = nrbf::read(fixture("challenges_shared.dat"));
    ASSERT_TRUE(shared) << shared.error;
    EXPECT_EQ(nrbf::toJson(shared.document->root)["list"], nlohmann::ordered_json({"chl2", "chl1", "chl2"}));
    const nrbf::ReadResult nulls = nrbf::read(fixture("challenges_nulls.dat"));
    ASSERT_TRUE(nulls) << nulls.error;
    EXPECT_EQ(nrbf::toJson(nulls.document->root)["list"],
              nlohmann::ordered_json::parse(R"(["chl1",null,null,"chl4",null])"));
}

TEST(NrbfReader, MalformedStreamsGiveClearErrors) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "empty stream"},
        {"not a stream", Bytes().u8(0x50).u8(0x4b).i32(0).b, "expected the serialization header record"},
        {"cut header", Bytes().u8(0).i32(1).b,
         "truncated stream at offset 5: expected 4 bytes for the header's header id"},
        {"cut member", Bytes().header().library().coinClass().u8(7).b,
         "truncated stream at offset 56: expected 4 bytes for an Int32 (member 'coin' of class 'CoinStore')"},
        {"no message end", Bytes().header().library().coinClass().i32(50).b,
         "expected 1 byte for the next record type"},
        {"unknown library", Bytes().header().coinClass().i32(50).u8(11).b, "library id 2 is not defined"},
        {"undefined root", Bytes().header(9).library().coinClass().i32(50).u8(11).b,
         "the root object 9 is never defined"},
        {"dangling reference",
         Bytes().header().library().u8(5).i32(1).str("C").i32(1).str("next").u8(2).i32(2).u8(9).i32(77).u8(11).b,
         "member 'next' of class 'C' refers to object 77, which the stream never defines"},
        {"id defined twice", Bytes().header().u8(6).i32(1).str("a").u8(6).i32(1).str("b").u8(11).b,
         "object id 1 is defined twice"},
        {"negative array length", Bytes().header().u8(17).i32(1).i32(-4).u8(11).b, "negative an array length -4"},
        {"array longer than the stream", Bytes().header().u8(15).i32(1).i32(1000).u8(8).b,
         "expected 4000 bytes for array elements"},
        {"nulls overrun", Bytes().header().u8(16).i32(1).i32(2).u8(13).u8(3).u8(11).b, "3 nulls overrun an array of 2"},
        {"huge null run", Bytes().header().u8(16).i32(1).i32(0x7fffffff).u8(14).i32(0x7fffffff).u8(11).b,
         "arrays hold more than"},
        {"huge rectangular array", Bytes().header().u8(7).i32(1).u8(2).i32(3).i32(5000).i32(5000).i32(5000).b,
         "arrays hold more than"},
        {"bad primitive type", Bytes().header().u8(15).i32(1).i32(1).u8(4).b, "invalid primitive type 4"},
        {"unknown record", Bytes().header().u8(42).b, "unexpected unknown record type 42 record between objects"},
        {"reference at top level", Bytes().header().u8(9).i32(1).b,
         "unexpected MemberReference record between objects"},
        {"overlong string length", Bytes().header().u8(6).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x7f).b,
         "exceeds 2^31 - 1"},
        {"string longer than the stream", Bytes().header().u8(6).i32(1).u8(0x80).u8(0x01).u8('x').b,
         "expected 128 bytes for a string"},
        {"member count beyond the bytes", Bytes().header().library().u8(5).i32(1).str("C").i32(1000000).b,
         "claims 1000000 members"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nrbf::ReadResult result = nrbf::read(c.bytes);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

TEST(NrbfReader, DeepNestingIsBoundedNotRecursedWithoutLimit) {
    Bytes deep;
    deep.header();
    for (int i = 0; i < 100000; ++i) deep.u8(16).i32(i + 1).i32(1);  // an array holding an array...
    const nrbf::ReadResult result = nrbf::read(deep.b);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("nest deeper than 64 levels"), std::string::npos) << result.error;
}

TEST(NrbfReader, EveryTruncationOfEveryFixtureIsAnError) {
    for (const std::string& name : allFixtures()) {
        std::vector<uint8_t> bytes = fixture(name);
        const size_t consumed = nrbf::read(bytes).consumed;
        ASSERT_GT(consumed, 0u) << name;
        for (size_t cut = 0; cut < consumed; ++cut) {
            const nrbf::ReadResult result = nrbf::read(std::span(bytes.data(), cut));
            EXPECT_FALSE(result) << name << " cut at " << cut;
            EXPECT_FALSE(result.error.empty());
        }
    }
}

TEST(NrbfReader, RandomAndMutatedBytesNeverCrash) {
    std::mt19937 random(20240611);
    for (const std::string& name : allFixtures()) {
        const std::vector<uint8_t> original = fixture(name);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bytes = original;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
            const nrbf::ReadResult result = nrbf::read(bytes);
            if (result) {
                (void)nrbf::toJson(result.document->root);  // a graph that reads must also be showable
            } else {
                EXPECT_FALSE(result.error.empty());
            }
        }
    }
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes(random() % 200);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        if (!bytes.empty() && round % 2 == 0) bytes[0] = 0;  // get past the header check half the time
        const nrbf::ReadResult result = nrbf::read(bytes);
        EXPECT_TRUE(result || !result.error.empty());
    }
}

TEST(NrbfJson, SharedObjectsShowWithinABudget) {
    // Sixty objects, each holding two references to the next: 2^60 paths through a small graph.
    nrbf::Document doc;
    std::vector<nrbf::ClassObject*> chain(60);
    for (nrbf::ClassObject*& node : chain) node = doc.makeObject("Node", "");
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const nrbf::Value next = i + 1 < chain.size() ? nrbf::Value::object(chain[i + 1]) : nrbf::Value::int32(1);
        doc.setMembers(*chain[i], {{"left", next}, {"right", next}});
    }
    nrbf::JsonOptions options;
    options.maxValues = 1000;
    const nlohmann::ordered_json shown = nrbf::toJson(nrbf::Value::object(chain[0]), options);
    EXPECT_TRUE(shown.at("left").is_object());
    EXPECT_LE(shown.dump().size(), 40u * 1000u);
}

TEST(NrbfReader, AReferenceSharesWhatItRefersToInsteadOfCopyingIt) {
    // One 1000-byte string and 100,000 references to it: half a megabyte of stream.
    Bytes b;
    b.header().u8(16).i32(1).i32(100000);
    b.u8(6).i32(2).u8(0xe8).u8(0x07);
    b.b.insert(b.b.end(), 1000, 'x');
    for (int i = 1; i < 100000; ++i) b.u8(9).i32(2);
    b.u8(11);
    nrbf::ReadResult result = nrbf::read(b.b);
    ASSERT_TRUE(result) << result.error;
    const nrbf::ArrayObject* array = result.document->root.asArray();
    ASSERT_NE(array, nullptr);
    const char* text = array->elements[0].asString()->data();
    for (const nrbf::Value& v : array->elements) ASSERT_EQ(v.asString()->data(), text);
    EXPECT_LT(result.document->arena().held(), 16 * b.b.size());  // a copy of each would be 200 times
}

TEST(NrbfReader, HostileStreamsStayWithinASmallMultipleOfTheirSize) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Bytes b;  // an array of a million slots from a few bytes: over the slots a stream may hold
        b.header().u8(16).i32(1).i32(1000000).u8(14).i32(1000000).u8(11);
        cases.push_back({"null run", b});
    }
    {
        Bytes b;  // a class of 200 object members, then thousands of objects that reuse it with nulls
        b.header().library();
        b.u8(3).i32(1).str("Wide").i32(200);
        for (int i = 0; i < 200; ++i) b.str("m" + std::to_string(i));
        b.i32(2);
        for (int i = 0; i < 200; ++i) b.u8(10);
        for (int k = 0; k < 2000; ++k) {
            b.u8(1).i32(k + 10).i32(1);
            for (int i = 0; i < 200; ++i) b.u8(10);
        }
        b.u8(11);
        cases.push_back({"reused wide class", b});
    }
    {
        Bytes b;  // ten thousand empty strings
        b.header().u8(17).i32(1).i32(10000);
        for (int i = 0; i < 10000; ++i) b.u8(6).i32(i + 2).u8(0);
        b.u8(11);
        cases.push_back({"many strings", b});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        nrbf::ReadResult result = nrbf::read(c.bytes.b);
        if (!result) {
            EXPECT_FALSE(result.error.empty());
            continue;
        }
        EXPECT_LE(result.document->arena().held(), (64u << 10) + 64 * c.bytes.b.size());
    }
}

TEST(NrbfJson, TheViewBudgetsItsBytes) {
    // A kilobyte string shown through ten thousand references would be ten megabytes of text.
    Bytes b;
    b.header().u8(16).i32(1).i32(10000);
    b.u8(6).i32(2).u8(0xe8).u8(0x07);
    b.b.insert(b.b.end(), 1000, 'y');
    for (int i = 1; i < 10000; ++i) b.u8(9).i32(2);
    b.u8(11);
    const nrbf::ReadResult result = nrbf::read(b.b);
    ASSERT_TRUE(result) << result.error;
    for (size_t budget : {size_t{0}, size_t{999}, size_t{64u << 10}, size_t{1u << 20}}) {
        SCOPED_TRACE(budget);
        nrbf::JsonOptions options;
        options.maxBytes = budget;
        const nrbf::JsonView view = nrbf::showJson(result.document->root, options);
        EXPECT_TRUE(view.cut);
        EXPECT_LE(view.value.dump().size(), budget + 64);
    }
    nrbf::JsonOptions roomy;
    roomy.maxBytes = 11u << 20;
    EXPECT_FALSE(nrbf::showJson(result.document->root, roomy).cut);
}
