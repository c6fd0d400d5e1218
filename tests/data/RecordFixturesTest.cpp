// The six records against files Mono's BinaryFormatter wrote: they decode to the right values,
// our writer gives the same bytes for the same history, and a file of another record is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/nrbf/NrbfWriter.h"

namespace {

// Kept apart from fixture because recordfile::readRecord takes a path and opens the file itself,
// while the byte comparison needs the raw contents.
std::string fixturePath(const std::string& name) { return std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name; }

std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes through recordfile::readRecord, the path-based reader, so the value checks cover opening
// the file as well as decoding it.
template <class T>
T load(const std::string& name) {
    T record;
    std::string error;
    // EXPECT is used because GoogleTest's fatal ASSERT macros need a function returning void.
    // After a failure the record is still returned and the caller's own comparison runs too.
    EXPECT_EQ(recordfile::readRecord(fixturePath(name), record, error), recordfile::ReadStatus::Read)
        << name << ": " << error;
    return record;
}

// Entries are added through Update in the order listed, which matters because the stored order is
// insertion order.
KVStore<std::string, bool> owned(std::initializer_list<std::pair<const char*, bool>> entries) {
    KVStore<std::string, bool> r;
    for (const auto& [k, v] : entries) r.Update(k, v);
    return r;
}

KVStore<ItemType, std::string> active(std::initializer_list<std::pair<ItemType, const char*>> entries) {
    KVStore<ItemType, std::string> r;
    for (const auto& [k, v] : entries) r.Update(k, v);
    return r;
}

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;

// The order matters twice: it is the key order expected from owned_all.dat, and the order in which
// the same file's bytes are rebuilt below. Sorting this list would break both tests.
const std::vector<std::string> kAllSkins = {"basicBall",  "blackBall",    "goldBall",  "billiardBall",  "smileBall",
                                            "tennisBall", "baseballBall", "beachBall", "basketballBall"};

}  // namespace

TEST(RecordFixtures, MonoFilesDecodeToTheirValues) {
    EXPECT_EQ(load<CoinStore>("coin_default.dat").coin, 50);
    EXPECT_EQ(load<CoinStore>("coin_large.dat").coin, 123456839);
    // The lowest int32_t has only its top bit set, so it shows whether the sign survives the
    // little-endian read.
    EXPECT_EQ(load<CoinStore>("coin_min.dat").coin, INT32_MIN);
    const LastLevel played = load<LastLevel>("lastlevel_played.dat");
    EXPECT_EQ(played.levelId, 42);
    EXPECT_EQ(played.endlessScore, 1337);
    const VSStat tally = load<VSStat>("vsstat_played.dat");
    EXPECT_EQ(tally.vswin, 53);
    EXPECT_EQ(tally.vslost, 47);

    using List = std::vector<std::string>;
    EXPECT_EQ(load<Challenges>("challenges_empty.dat").list, List{});
    // The extra parentheses keep the preprocessor from splitting the braced list into separate
    // macro arguments at its commas.
    EXPECT_EQ(load<Challenges>("challenges_three.dat").list, (List{"chl1", "chl3", "chl2"}));
    EXPECT_EQ(load<Challenges>("challenges_five.dat").list, (List{"chl1", "chl2", "chl3", "chl4", "chl5"}));
    EXPECT_EQ(load<Challenges>("challenges_shared.dat").list, (List{"chl2", "chl1", "chl2"}));
    // Empty entries keep their places: the list still has five elements, with chl4 at index 3, so
    // nothing after a gap moves forward.
    EXPECT_EQ(load<Challenges>("challenges_nulls.dat").list, (List{"chl1", "", "", "chl4", ""}));
    EXPECT_EQ(load<Challenges>("challenges_unicode.dat").list, (List{"", "çağrı", "挑战", std::string(300, 'x')}));

    EXPECT_EQ(load<Owned>("owned_empty.dat").dict.size(), 0u);
    // goldBall is present with the value false, which differs from being absent; comparing the
    // whole dict checks both the key and its flag.
    EXPECT_EQ(load<Owned>("owned_three.dat").dict,
              owned({{"basicBall", true}, {"blackBall", true}, {"goldBall", false}}).dict);
    const auto all = load<Owned>("owned_all.dat");
    std::vector<std::string> keys;
    // The keys are copied out in iteration order, because looking each one up would not show the
    // order.
    for (const auto& [k, v] : all.dict) keys.push_back(k);
    EXPECT_EQ(keys, kAllSkins);  // stored order is insertion order

    EXPECT_EQ(load<Active>("active_empty.dat").dict.size(), 0u);
    EXPECT_EQ(load<Active>("active_basic.dat").Get(ItemType::BallSkin), "basicBall");
    EXPECT_EQ(load<Active>("active_both.dat").dict,
              active({{ItemType::TrailSkin, "basicBall"}, {ItemType::BallSkin, "basicBall"}}).dict);
    // Written over a longer stream without truncation: the old tail follows the end record.
    EXPECT_EQ(load<Active>("active_trailing.dat").Get(ItemType::BallSkin), "redBall");
}

TEST(RecordFixtures, OurBytesMatchMonosForTheSameHistory) {
    // History matters because the bytes depend on the order of insertion, so the store is filled
    // one Update at a time in the order of the skin list.
    KVStore<std::string, bool> allOwned;
    for (const std::string& skin : kAllSkins) allOwned.Update(skin, true);
    Challenges three;
    three.list = {"chl1", "chl3", "chl2"};
    Challenges five;
    // Five entries go past the list's first capacity step of 4 into the step of 8, while the three
    // above stay within 4, so the two files cover both sizes.
    five.list = {"chl1", "chl2", "chl3", "chl4", "chl5"};
    struct Case {
        const char* file;
        // std::function lets records of different types share one table. The lambdas that capture
        // by reference use three, five and allOwned, which are declared before the table and so
        // outlive it.
        std::function<nrbf::Document()> encode;
    };
    const std::vector<Case> cases = {
        {"coin_default.dat", [] { return toNrbf(CoinStore{}); }},
        {"coin_large.dat", [] { return toNrbf(CoinStore{123456839}); }},
        {"coin_min.dat", [] { return toNrbf(CoinStore{INT32_MIN}); }},
        {"lastlevel_default.dat", [] { return toNrbf(LastLevel{}); }},
        {"lastlevel_played.dat",
         [] {
             return toNrbf(LastLevel{42, 1337});
         }},
        {"vsstat_played.dat",
         [] {
             return toNrbf(VSStat{53, 47});
         }},
        {"challenges_empty.dat", [] { return toNrbf(Challenges{}); }},
        {"challenges_three.dat", [&] { return toNrbf(three); }},
        {"challenges_five.dat", [&] { return toNrbf(five); }},
        {"owned_empty.dat", [] { return toNrbf(KVStore<std::string, bool>{}); }},
        {"owned_all.dat", [&] { return toNrbf(allOwned); }},
        {"active_empty.dat", [] { return toNrbf(KVStore<ItemType, std::string>{}); }},
        {"active_basic.dat",
         [] {
             return toNrbf(active({{ItemType::BallSkin, "basicBall"}}));
         }},
        {"active_both.dat",
         [] {
             // TrailSkin comes first because the file holds it first; swapping the two entries
             // would give different bytes.
             return toNrbf(active({{ItemType::TrailSkin, "basicBall"}, {ItemType::BallSkin, "basicBall"}}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The whole vectors are compared, so a difference in length fails as well as a difference
        // in any byte. The Document returned by encode lives until write has finished.
        EXPECT_EQ(nrbf::write(c.encode()), fixture(c.file));
    }
}

TEST(RecordFixtures, AFileOfAnotherRecordIsRefused) {
    struct Case {
        const char* file;
        std::function<std::string()> decode;  // the error, empty if it was accepted
        const char* message;
    };
    // The record is passed by value only to choose the type that is expected; the file is the one
    // named in the case.
    const auto errorOf = [](auto record, const char* file) {
        std::string error;
        const auto status = recordfile::readRecord(fixturePath(file), record, error);
        // Any status but Failed gives an empty string. Each expected message is non-empty, so an
        // accepted file then fails the search below.
        return status == recordfile::ReadStatus::Failed ? error : std::string();
    };
    // The two KVStore rows matter most: both files hold the same generic class, so only the type
    // arguments can tell an owned-items file from an active-items one. The expected texts
    // therefore run into the first argument, ItemType or System.String.
    const std::vector<Case> cases = {
        {"coin_default.dat", [&] { return errorOf(LastLevel{}, "coin_default.dat"); },
         "expected a LastLevel record, found object of class 'CoinStore'"},
        {"vsstat_played.dat", [&] { return errorOf(CoinStore{}, "vsstat_played.dat"); }, "expected a CoinStore record"},
        {"owned_three.dat", [&] { return errorOf(KVStore<ItemType, std::string>{}, "owned_three.dat"); },
         "expected a KVStore`2[[ItemType"},
        {"active_basic.dat", [&] { return errorOf(KVStore<std::string, bool>{}, "active_basic.dat"); },
         "expected a KVStore`2[[System.String"},
        {"challenges_three.dat", [&] { return errorOf(VSStat{}, "challenges_three.dat"); }, "expected a VSStat record"},
        {"shapes.dat", [&] { return errorOf(Challenges{}, "shapes.dat"); }, "found object of class 'Shapes'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string error = c.decode();
        // A substring search, since several expected texts are only the start or the end of the
        // full message.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(RecordFixtures, MembersOfTheWrongTypeAreNamed) {
    nrbf::Document doc;
    nrbf::ClassObject* o = doc.makeObject("LastLevel", "Ringhop");
    // The first member is valid and the second is a string where a number belongs. A decoder that
    // stored members as it met them would already have set levelId to 3 when it reached the bad
    // one.
    doc.setMembers(*o, {{"levelId", nrbf::Value::int32(3)}, {"endlessScore", doc.string("high")}});
    doc.root = nrbf::Value::object(o);
    // Neither 7 nor 8 occurs in the graph, so any value copied before the refusal would be seen.
    LastLevel record{7, 8};
    std::string error;
    EXPECT_FALSE(fromNrbf(doc.root, record, error));
    EXPECT_EQ(error, "LastLevel member 'endlessScore' is string, not Int32");
    EXPECT_EQ(record.levelId, 7);  // a refused graph leaves the record as it was

    // Narrows the member list to levelId alone. The root refers to this same object, so the change
    // is seen without building the graph again, and the error turns from a wrong type to a missing
    // member.
    o->members = o->members.first(1);
    EXPECT_FALSE(fromNrbf(doc.root, record, error));
    EXPECT_EQ(error, "LastLevel record has no member 'endlessScore'");
}
