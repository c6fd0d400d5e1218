// The records' stored forms through their one declaration: what is written reads back to the same
// record and the same bytes, Mono's files read, and no damaged stream is read to a half-record or
// changes the record it is read into.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/RecordFormat.h"
#include "data/VSStat.h"

namespace {

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;
using Bytes = std::vector<uint8_t>;

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty vector here,
// with no failure of its own.
Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name, std::ios::binary);
    // The stream buffer iterators take raw characters, so bytes that happen to be whitespace are
    // not skipped as formatted reads would skip them.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Challenges challenges(std::vector<std::string> list) {
    Challenges c;
    c.list = std::move(list);
    return c;
}

Owned owned(size_t count) {
    Owned r;
    // Mixes both values so that a lost or shifted flag shows: for a count of 4, skin0 is false,
    // skin1 and skin2 are true, and skin3 is false again.
    for (size_t i = 0; i < count; ++i) r.Update("skin" + std::to_string(i), i % 3 != 0);
    return r;
}

Active active(std::initializer_list<std::pair<ItemType, std::string>> entries) {
    Active r;
    for (const auto& [k, v] : entries) r.Update(k, v);
    return r;
}

// Covers the empty list, repeats next to each other and apart, empty strings, and texts outside
// ASCII. The 300 and 20000 character texts need length prefixes of two and three bytes, because
// each prefix byte carries seven bits.
std::vector<Challenges> challengeCases() {
    std::vector<Challenges> out = {challenges({}),
                                   challenges({"chl1"}),
                                   challenges({"chl1", "chl3", "chl2"}),
                                   challenges({"chl2", "chl1", "chl2", "chl2"}),
                                   challenges({"", "", "x"}),
                                   challenges({"çağrı", "挑战", std::string(300, 'x'), std::string(20000, 'y')})};
    // Around the list's capacity steps (4, 8, ...) and past the table sizes the codec keeps in place.
    for (size_t n : {3u, 4u, 5u, 8u, 9u, 40u, 300u}) {
        Challenges c;
        // Indexes 6, 13, 20 and so on repeat chl0, so the longer lists mix new texts with repeats.
        // With n = 8 the list is chl0 to chl5, chl0, chl7; with n up to 5 there is no repeat.
        for (size_t i = 0; i < n; ++i) c.list.push_back("chl" + std::to_string(i % 7 == 6 ? 0 : i));
        out.push_back(c);
    }
    return out;
}

// One overload per record type lets the two templates below compare any of them. A record type
// added to these tests needs its own overload here.
bool same(const Challenges& a, const Challenges& b) { return a.list == b.list; }
bool same(const Owned& a, const Owned& b) { return a.dict == b.dict; }
bool same(const Active& a, const Active& b) { return a.dict == b.dict; }
bool same(const CoinStore& a, const CoinStore& b) { return a.coin == b.coin; }
bool same(const LastLevel& a, const LastLevel& b) { return a.levelId == b.levelId && a.endlessScore == b.endlessScore; }
bool same(const VSStat& a, const VSStat& b) { return a.vswin == b.vswin && a.vslost == b.vslost; }

// Writes, reads back, writes again: the same record and the same bytes.
template <class T>
void roundTrip(const T& record, const std::string& name) {
    SCOPED_TRACE(name);
    const Bytes bytes = encodeRecord(record);
    T back;
    nrbf::DecodeReport report;
    // A failed ASSERT leaves only this call, so the checks below never look at a half-read record,
    // while the caller goes on to its next one.
    ASSERT_TRUE(decodeRecord(std::span<const uint8_t>(bytes), back, report)) << report.error;
    EXPECT_TRUE(report.dropped.empty());
    EXPECT_TRUE(same(back, record));
    // Comparing the bytes as well catches differences that equal fields would hide, such as a text
    // written once and referenced against the same text written twice.
    EXPECT_EQ(encodeRecord(back), bytes);
}

// Every cut and a handful of changes at every byte: the stream is refused with a reason and the
// record left as it was, or read to a record that is stable through another write and read.
template <class T>
void sweep(const Bytes& bytes, const std::string& name, const T& sentinel) {
    SCOPED_TRACE(name);
    // The ASSERTs return from this lambda only, so one failing variant does not stop the sweep,
    // and each failure is labelled by its own text.
    const auto check = [&](std::span<const uint8_t> part, const std::string& what) {
        // Starting each attempt from the sentinel makes a partial write visible. The sentinel
        // therefore has to differ from what the stream holds.
        T record = sentinel;
        nrbf::DecodeReport report;
        if (!decodeRecord(part, record, report)) {
            ASSERT_FALSE(report.error.empty()) << what;
            ASSERT_TRUE(same(record, sentinel)) << what << ": a refused stream changed the record";
            return;
        }
        // An accepted stream is not compared with the original record, because a changed byte can
        // be a valid different value, such as another coin count. What must hold is that the
        // record survives a write and a read.
        const Bytes again = encodeRecord(record);
        T back;
        nrbf::DecodeReport second;
        ASSERT_TRUE(decodeRecord(std::span<const uint8_t>(again), back, second)) << what << ": " << second.error;
        ASSERT_TRUE(same(back, record)) << what;
    };
    // Lengths run from 0, the empty stream, to one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        check(std::span<const uint8_t>(bytes.data(), cut), "cut at " + std::to_string(cut));
    Bytes changed = bytes;
    for (size_t at = 0; at < bytes.size(); ++at) {
        // A byte of 0x01 becomes 0x00, 0x81, 0x00, 0xff and 0x03. The casts wrap the results to
        // one byte, so 0xff plus 2 gives 0x01. A replacement may equal the original byte, and the
        // stream is then simply intact.
        for (uint8_t to : {uint8_t(bytes[at] ^ 0x01), uint8_t(bytes[at] ^ 0x80), uint8_t(0x00), uint8_t(0xff),
                           uint8_t(bytes[at] + 2)}) {
            changed[at] = to;
            check(changed, "byte " + std::to_string(at) + " set to " + std::to_string(int{to}));
        }
        // Puts the byte back so that each variant differs from the original in one place at most.
        changed[at] = bytes[at];
    }
}

}  // namespace

TEST(RecordBytes, WhatIsWrittenReadsBackToTheSameRecordAndBytes) {
    // The extremes of int32_t and a negative value exercise all four bytes and the sign. The
    // varying number sits first in LastLevel and second in VSStat, beside a fixed one, so a reader
    // that swapped the members would show.
    for (int32_t v : {0, 50, -1, 123456839, INT32_MIN, INT32_MAX}) {
        roundTrip(CoinStore{v}, "coins " + std::to_string(v));
        roundTrip(LastLevel{v, 7}, "last level " + std::to_string(v));
        roundTrip(VSStat{3, v}, "tally " + std::to_string(v));
    }
    for (const Challenges& c : challengeCases()) roundTrip(c, std::to_string(c.list.size()) + " challenges");
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 9u, 40u, 300u, 600u})
        roundTrip(owned(n), std::to_string(n) + " owned");
    roundTrip(Active{}, "no active item");
    roundTrip(active({{ItemType::BallSkin, "basketballBall"}}), "one active item");
    roundTrip(active({{ItemType::TrailSkin, "basicBall"}, {ItemType::BallSkin, "basicBall"}}), "two sharing a name");

    // Appends, as nrbf::write does.
    Bytes out = {7};
    encodeRecord(CoinStore{1}, out);
    // The extra one is the byte already in the vector. An overload that replaced the contents
    // would make the two sizes equal.
    EXPECT_EQ(out.size(), encodeRecord(CoinStore{1}).size() + 1);
    EXPECT_EQ(out[0], 7);
}

TEST(RecordBytes, MonoFilesReadThroughTheDeclaration) {
    // The record argument only picks the type to decode. The temporary vector from fixture lives
    // until the full expression ends, so the span stays valid for the whole decode call.
    const auto reads = [](const char* file, auto record) {
        SCOPED_TRACE(file);
        nrbf::DecodeReport report;
        EXPECT_TRUE(decodeRecord(std::span<const uint8_t>(fixture(file)), record, report)) << report.error;
        EXPECT_TRUE(report.dropped.empty());
    };
    for (const char* f : {"coin_default.dat", "coin_large.dat", "coin_min.dat"}) reads(f, CoinStore{});
    for (const char* f : {"lastlevel_default.dat", "lastlevel_played.dat"}) reads(f, LastLevel{});
    reads("vsstat_played.dat", VSStat{});
    for (const char* f : {"challenges_empty.dat", "challenges_three.dat", "challenges_five.dat",
                          "challenges_shared.dat", "challenges_nulls.dat", "challenges_unicode.dat"}) {
        reads(f, Challenges{});
    }
    for (const char* f : {"owned_empty.dat", "owned_three.dat", "owned_all.dat"}) reads(f, Owned{});
    for (const char* f : {"active_empty.dat", "active_basic.dat", "active_both.dat", "active_trailing.dat"}) {
        reads(f, Active{});
    }
}

TEST(RecordBytes, DamagedStreamsAreRefusedWholeOrReadToAStableRecord) {
    // The sentinel 77 matches neither file, which hold 50 and INT32_MIN, so a refused stream that
    // still wrote its coin would be noticed.
    for (const char* f : {"coin_default.dat", "coin_min.dat"}) sweep(fixture(f), f, CoinStore{77});
    sweep(fixture("lastlevel_played.dat"), "lastlevel_played.dat", LastLevel{5, 6});
    sweep(fixture("vsstat_played.dat"), "vsstat_played.dat", VSStat{8, 9});
    for (const char* f : {"challenges_empty.dat", "challenges_three.dat", "challenges_shared.dat",
                          "challenges_nulls.dat", "challenges_unicode.dat"}) {
        sweep(fixture(f), f, challenges({"kept"}));
    }
    // The second "a" and the second "b" are stored as references to earlier texts, so this sweep
    // also damages the reference records and the ids they carry.
    sweep(encodeRecord(challenges({"a", "b", "a", "c", "b"})), "repeated challenges", challenges({"kept"}));
    for (const char* f : {"owned_empty.dat", "owned_three.dat"}) sweep(fixture(f), f, owned(2));
    for (const char* f : {"active_empty.dat", "active_both.dat", "active_trailing.dat"}) {
        sweep(fixture(f), f, active({{ItemType::BallSkin, "kept"}}));
    }
    // A file of one record read as another.
    sweep(fixture("coin_default.dat"), "coins as challenges", challenges({"kept"}));
    sweep(fixture("active_basic.dat"), "active types as owned items", owned(2));
}

TEST(RecordBytes, ATextSharedManyTimesCannotGrowTheRecordPastItsFile) {
    // The writer stores one copy and references for equal texts; read back, each reference is a
    // copy in the record. Ten thousand references to a kilobyte: 50 KB of file, 10 MB of record.
    struct Case {
        size_t copies;
        bool reads;
    };
    // Sixty copies make 60 KB of text from a file of little more than 1 KB and must still read.
    // Ten thousand make about 200 times the file's size and must be refused, so the limit lies
    // between these two ratios.
    for (const Case& c : {Case{10, true}, Case{60, true}, Case{10000, false}}) {
        SCOPED_TRACE(c.copies);
        const Bytes bytes = encodeRecord(challenges(std::vector<std::string>(c.copies, std::string(1000, 'q'))));
        Challenges back = challenges({"kept"});
        nrbf::DecodeReport report;
        EXPECT_EQ(decodeRecord(std::span<const uint8_t>(bytes), back, report), c.reads) << report.error;
        if (!c.reads) {
            // Matching the reason shows that the size limit refused the stream, not some unrelated
            // decoding error.
            EXPECT_NE(report.error.find("past what a file of its size may hold"), std::string::npos) << report.error;
            EXPECT_EQ(back.list, std::vector<std::string>{"kept"});
        }
    }
}
