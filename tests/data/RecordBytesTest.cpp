// The records' direct stream forms against the object graph: the same bytes written, and no
// stream read to anything other than what the generic reader makes of it, whole, cut short or
// with any byte changed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/KVStore.h"
#include "data/RecordFormat.h"
#include "levels/LastLevel.h"
#include "levels/VSStat.h"
#include "platform/services/NrbfReader.h"
#include "platform/services/NrbfWriter.h"

namespace {

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;
using Bytes = std::vector<uint8_t>;

Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class T>
Bytes direct(const T& record) {
    Bytes out;
    writeRecordBytes(record, out);
    return out;
}

// What reading a stream gives: the record's bytes when it was read, else the error.
struct Outcome {
    bool read = false;
    Bytes record;
    std::string error;
    bool operator==(const Outcome&) const = default;
};

template <class T>
Outcome throughGraph(std::span<const uint8_t> bytes) {
    Outcome o;
    T record;
    const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
    if (!result) {
        o.error = result.error;
        return o;
    }
    o.read = fromNrbf(result.document->root, record, o.error);
    if (o.read) o.record = direct(record);
    return o;
}

template <class T>
Outcome throughDecode(std::span<const uint8_t> bytes) {
    Outcome o;
    T record;
    o.read = decodeRecord(bytes, record, o.error);
    if (o.read) o.record = direct(record);
    return o;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << (o.read ? "read, " + std::to_string(o.record.size()) + " bytes" : "refused: " + o.error);
}

// Every cut and a handful of changes at every byte: decodeRecord agrees with the graph.
template <class T>
void sweep(const Bytes& bytes, const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(throughDecode<T>(bytes), throughGraph<T>(bytes));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::span<const uint8_t> part(bytes.data(), cut);
        ASSERT_EQ(throughDecode<T>(part), throughGraph<T>(part)) << "cut at " << cut;
    }
    Bytes changed = bytes;
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (uint8_t to : {uint8_t(bytes[at] ^ 0x01), uint8_t(bytes[at] ^ 0x80), uint8_t(0x00), uint8_t(0xff),
                           uint8_t(bytes[at] + 2)}) {
            changed[at] = to;
            ASSERT_EQ(throughDecode<T>(changed), throughGraph<T>(changed)) << "byte " << at << " set to " << int{to};
        }
        changed[at] = bytes[at];
    }
}

Challenges challenges(std::vector<std::string> list) {
    Challenges c;
    c.list = std::move(list);
    return c;
}

Owned owned(size_t count) {
    Owned r;
    for (size_t i = 0; i < count; ++i) r.Update("skin" + std::to_string(i), i % 3 != 0);
    return r;
}

Active active(std::initializer_list<std::pair<ItemType, std::string>> entries) {
    Active r;
    for (const auto& [k, v] : entries) r.Update(k, v);
    return r;
}

std::vector<Challenges> challengeCases() {
    std::vector<Challenges> out = {challenges({}), challenges({"chl1"}), challenges({"chl1", "chl3", "chl2"}),
                                   challenges({"chl2", "chl1", "chl2", "chl2"}), challenges({"", "", "x"}),
                                   challenges({"çağrı", "挑战", std::string(300, 'x'), std::string(20000, 'y')})};
    for (size_t n : {4u, 5u, 9u, 40u, 300u}) {
        Challenges c;
        for (size_t i = 0; i < n; ++i) c.list.push_back("chl" + std::to_string(i % 7 == 6 ? 0 : i));
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(RecordBytes, TheDirectFormIsTheGraphsBytes) {
    for (int32_t v : {0, 50, -1, 123456839, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(direct(CoinStore{v}), nrbf::write(toNrbf(CoinStore{v})));
        EXPECT_EQ(direct(LastLevel{v, 7}), nrbf::write(toNrbf(LastLevel{v, 7})));
        EXPECT_EQ(direct(VSStat{3, v}), nrbf::write(toNrbf(VSStat{3, v})));
    }
    for (const Challenges& c : challengeCases()) {
        EXPECT_EQ(direct(c), nrbf::write(toNrbf(c))) << c.list.size() << " challenges";
    }
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 8u, 9u, 40u, 300u}) {
        EXPECT_EQ(direct(owned(n)), nrbf::write(toNrbf(owned(n)))) << n << " owned";
    }
    const std::vector<Active> actives = {
        Active{}, active({{ItemType::BallSkin, "basketballBall"}}),
        active({{ItemType::TrailSkin, "basicBall"}, {ItemType::BallSkin, "basicBall"}}),
        active({{ItemType::BallSkin, "a"}, {ItemType::TrailSkin, "b"}})};
    for (const Active& a : actives) EXPECT_EQ(direct(a), nrbf::write(toNrbf(a)));

    // Appends, as nrbf::write does.
    Bytes out = {7};
    writeRecordBytes(CoinStore{1}, out);
    EXPECT_EQ(out.size(), nrbf::write(toNrbf(CoinStore{1})).size() + 1);
    EXPECT_EQ(out[0], 7);
}

TEST(RecordBytes, WhatWeWriteIsReadDirectly) {
    const auto check = [](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        const Bytes bytes = direct(record);
        T back;
        EXPECT_TRUE(readRecordBytes(bytes, back));
        EXPECT_EQ(direct(back), bytes);
    };
    check(CoinStore{1234});
    check(LastLevel{42, 1337});
    check(VSStat{53, 47});
    for (const Challenges& c : challengeCases()) check(c);
    for (size_t n : {0u, 1u, 3u, 9u, 300u}) check(owned(n));
    check(Active{});
    check(active({{ItemType::TrailSkin, "basicBall"}, {ItemType::BallSkin, "basicBall"}}));
}

TEST(RecordBytes, MonoFilesAreReadDirectly) {
    const auto direct = [](const char* file, auto record) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(readRecordBytes(fixture(file), record));
    };
    for (const char* f : {"coin_default.dat", "coin_large.dat", "coin_min.dat"}) direct(f, CoinStore{});
    for (const char* f : {"lastlevel_default.dat", "lastlevel_played.dat"}) direct(f, LastLevel{});
    direct("vsstat_played.dat", VSStat{});
    for (const char* f : {"challenges_empty.dat", "challenges_three.dat", "challenges_five.dat", "challenges_shared.dat",
                          "challenges_nulls.dat", "challenges_unicode.dat"}) {
        direct(f, Challenges{});
    }
    for (const char* f : {"owned_empty.dat", "owned_three.dat", "owned_all.dat"}) direct(f, Owned{});
    for (const char* f : {"active_empty.dat", "active_basic.dat", "active_both.dat", "active_trailing.dat"}) {
        direct(f, Active{});
    }
}

TEST(RecordBytes, AnotherLayoutIsLeftToTheGenericReader) {
    CoinStore coins{77};
    EXPECT_FALSE(readRecordBytes(fixture("shapes.dat"), coins));
    EXPECT_FALSE(readRecordBytes(fixture("vsstat_played.dat"), coins));
    EXPECT_FALSE(readRecordBytes(Bytes{}, coins));
    EXPECT_EQ(coins.coin, 77);  // untouched when declined
    Challenges list = challenges({"kept"});
    EXPECT_FALSE(readRecordBytes(fixture("owned_three.dat"), list));
    EXPECT_EQ(list.list, std::vector<std::string>{"kept"});
    Active types;
    EXPECT_FALSE(readRecordBytes(fixture("owned_three.dat"), types));
    Owned items;
    EXPECT_FALSE(readRecordBytes(fixture("active_basic.dat"), items));

    // More objects than the direct reader tracks: still read, by the generic reader.
    const Bytes many = direct(owned(600));
    EXPECT_FALSE(readRecordBytes(many, items));
    std::string error;
    ASSERT_TRUE(decodeRecord(std::span<const uint8_t>(many), items, error)) << error;
    EXPECT_EQ(items.dict, owned(600).dict);
}

TEST(RecordBytes, DecodeAgreesWithTheGraphOnDamagedStreams) {
    for (const char* f : {"coin_default.dat", "coin_min.dat"}) sweep<CoinStore>(fixture(f), f);
    sweep<LastLevel>(fixture("lastlevel_played.dat"), "lastlevel_played.dat");
    sweep<VSStat>(fixture("vsstat_played.dat"), "vsstat_played.dat");
    for (const char* f : {"challenges_empty.dat", "challenges_three.dat", "challenges_shared.dat", "challenges_nulls.dat",
                          "challenges_unicode.dat"}) {
        sweep<Challenges>(fixture(f), f);
    }
    sweep<Challenges>(direct(challenges({"a", "b", "a", "c", "b"})), "repeated challenges");
    for (const char* f : {"owned_empty.dat", "owned_three.dat"}) sweep<Owned>(fixture(f), f);
    for (const char* f : {"active_empty.dat", "active_both.dat", "active_trailing.dat"}) sweep<Active>(fixture(f), f);
    // A file of one record read as another.
    sweep<Challenges>(fixture("coin_default.dat"), "coins as challenges");
    sweep<Owned>(fixture("active_basic.dat"), "active types as owned items");
}
