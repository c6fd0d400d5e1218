// The writer: graphs survive a write and a read unchanged, and its layout is the one
// BinaryFormatter reads (identity of shared objects, structs inline, null runs, metadata reuse).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/nrbf/NrbfCollections.h"
#include "platform/nrbf/NrbfJson.h"
#include "platform/nrbf/NrbfReader.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t occurrences(const std::vector<uint8_t>& bytes, std::string_view what) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(NrbfWriter, RewritingMonosShapesGivesTheSameGraph) {
    const nrbf::ReadResult first = nrbf::read(fixture("shapes.dat"));
    ASSERT_TRUE(first) << first.error;
    const std::vector<uint8_t> ours = nrbf::write(*first.document);
    const nrbf::ReadResult second = nrbf::read(ours);
    ASSERT_TRUE(second) << second.error;
    EXPECT_EQ(nrbf::toJson(second.document->root), nrbf::toJson(first.document->root));
    const nrbf::ClassObject* root = second.document->root.asObject();
    EXPECT_EQ(root->find("self")->asObject(), root);
    const std::span<const nrbf::TypeInfo> before = first.document->root.asObject()->memberTypes;
    EXPECT_TRUE(std::equal(root->memberTypes.begin(), root->memberTypes.end(), before.begin(), before.end()));
}

TEST(NrbfWriter, SharedObjectsStayShared) {
    nrbf::Document doc;
    nrbf::ClassObject* root = doc.makeObject("Pair", "Lib, Version=1.0.0.0");
    nrbf::ClassObject* child = doc.makeObject("Child", "Other, Version=2.0.0.0");
    doc.setMembers(*child, {{"n", nrbf::Value::int32(5)}});
    doc.setMembers(*root, {{"a", nrbf::Value::object(child)},
                           {"b", nrbf::Value::object(child)},
                           {"s", doc.string("x")},
                           {"t", doc.string("x")}});
    doc.root = nrbf::Value::object(root);
    const nrbf::ReadResult back = nrbf::read(nrbf::write(doc));
    ASSERT_TRUE(back) << back.error;
    const nrbf::ClassObject* r = back.document->root.asObject();
    EXPECT_EQ(r->find("a")->asObject(), r->find("b")->asObject());
    EXPECT_EQ(r->find("a")->asObject()->library, "Other, Version=2.0.0.0");
    EXPECT_EQ(*r->find("t")->asString(), "x");
    EXPECT_EQ(back.document->objectCount(), 2u);
}

TEST(NrbfWriter, NullRunsAndStructArraysUseTheCompactRecords) {
    nrbf::Document doc;
    std::vector<nrbf::Value> items(300);
    items[0] = doc.string("first");
    items[3] = doc.string("after two nulls");
    // 0: string, 1-2: two nulls, 3: string, 4-299: 296 nulls
    const nrbf::Value list = nrbf::makeList(doc, nrbf::qualified("System.String"), nrbf::TypeInfo::string(), items);
    nrbf::ClassObject* root = doc.makeObject("Holder", "Lib");
    std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs;
    for (int i = 0; i < 4; ++i)
        pairs.emplace_back(nrbf::makeEnum(doc, "Kind", "Lib", i), nrbf::Value::boolean(i % 2 == 0));
    const nrbf::DictionaryType type{
        nrbf::qualified("Kind", "Lib"), nrbf::qualified("System.Boolean"), nrbf::TypeInfo::userClass("Kind", "Lib"),
        nrbf::TypeInfo::of(nrbf::PrimitiveType::Boolean), nrbf::enumEqualityComparer(nrbf::qualified("Kind", "Lib"))};
    doc.setMembers(*root, {{"list", list}, {"map", nrbf::makeDictionary(doc, type, pairs)}});
    doc.root = nrbf::Value::object(root);

    const std::vector<uint8_t> bytes = nrbf::write(doc);
    const nrbf::ReadResult back = nrbf::read(bytes);
    ASSERT_TRUE(back) << back.error;
    const nlohmann::ordered_json shown = nrbf::toJson(back.document->root);
    ASSERT_EQ(shown["list"].size(), 300u);
    EXPECT_EQ(shown["list"][3], "after two nulls");
    EXPECT_TRUE(shown["list"][299].is_null());
    EXPECT_EQ(shown["map"], nlohmann::ordered_json::parse(R"({"0":true,"1":false,"2":true,"3":false})"));
    // The first struct of a class carries its metadata; the other three point back at it. The pair
    // name appears in the member type, the array's element type and the first pair only; "Kind"
    // (length-prefixed) in the pair's key type and the first enum only.
    EXPECT_EQ(occurrences(bytes, "System.Collections.Generic.KeyValuePair`2[[Kind"), 3u);
    EXPECT_EQ(occurrences(bytes, "\x04Kind"), 2u);
    // Structs travel inline with negative ids and read back as structs.
    const nrbf::ArrayObject* stored =
        back.document->root.asObject()->find("map")->asObject()->find("KeyValuePairs")->asArray();
    EXPECT_TRUE(stored->elements[2].asObject()->valueType);
    EXPECT_EQ(nrbf::dictionaryHashSize(4), 7);
}

TEST(NrbfWriter, RefusesWhatTheFormatCannotHold) {
    nrbf::Document primitiveRoot;
    primitiveRoot.root = nrbf::Value::int32(3);
    EXPECT_THROW(nrbf::write(primitiveRoot), std::invalid_argument);

    nrbf::Document mistyped;
    nrbf::ClassObject* o = mistyped.makeObject("C", "Lib");
    static constexpr nrbf::TypeInfo kInt32[] = {nrbf::TypeInfo::of(nrbf::PrimitiveType::Int32)};
    o->memberTypes = kInt32;
    mistyped.setMembers(*o, {{"n", mistyped.string("not a number")}});
    mistyped.root = nrbf::Value::object(o);
    EXPECT_THROW(nrbf::write(mistyped), std::invalid_argument);
}

TEST(NrbfTypes, GenericNamesSplitIntoTheirArguments) {
    const std::string name = nrbf::genericName(
        "KVStore",
        {nrbf::qualified("ItemType", "Ringhop, Version=1.0.0.0"),
         nrbf::qualified(nrbf::genericName("System.Collections.Generic.List", {nrbf::qualified("System.String")}))});
    EXPECT_EQ(nrbf::baseName(name), "KVStore");
    const std::vector<std::string_view> args = nrbf::genericArguments(name);
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "ItemType");
    EXPECT_EQ(args[1],
              "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
              "PublicKeyToken=b77a5c561934e089]]");
}
