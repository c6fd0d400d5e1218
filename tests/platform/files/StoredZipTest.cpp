// The stored zip of the save bundle: what it writes any unzip reads, and it reads back only a
// whole, plain archive within its limits.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/StoredZip.h"

using storedzip::Entry;

namespace {

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Uses the reader's default limits unless a test passes its own. On refusal there is no value and
// the reason is in error.
std::optional<std::vector<Entry>> readBack(const std::vector<uint8_t>& archive, std::string& error,
                                           storedzip::Limits limits = {}) {
    return storedzip::read(archive, limits, error);
}

}  // namespace

TEST(StoredZip, WhatGoesInComesOutInOrder) {
    // An archive with no files, a single one, and a mix with an empty file and bytes that are not
    // text, zero among them.
    const std::vector<std::vector<Entry>> sets = {
        {},
        {{"ccs_test_v1.dat", bytes("coins")}},
        {{"a", {}}, {"b.dat", bytes(std::string(1000, '\x7f'))}, {"c", {0, 1, 2, 255}}},
    };
    for (const auto& entries : sets) {
        std::string error;
        const auto back = readBack(storedzip::write(entries), error);
        // Fatal, because the result is dereferenced on the next line.
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(*back, entries);
    }
    EXPECT_EQ(storedzip::crc32(bytes("123456789")), 0xcbf43926u);  // the format's check value
}

// Another program's reader opens it as an ordinary zip with the same files.
TEST(StoredZip, PythonsZipfileReadsItAsAnOrdinaryArchive) {
    const auto path = std::filesystem::temp_directory_path() / ("ringhop-zip-" + std::to_string(::getpid()) + ".zip");
    const auto archive = storedzip::write({{"one.dat", bytes("first")}, {"two.dat", bytes("second")}});
    // The stream is a temporary that closes at the end of this statement, so the whole archive is
    // on disk before Python opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<long>(archive.size()));
    // testzip gives None when every checksum matches. A failed assert makes Python exit with an
    // error, which is what the test looks at.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
        "assert z.testzip() is None; assert z.read('one.dat') == b'first'; "
        "assert z.namelist() == ['one.dat', 'two.dat']\" " +
        path.string();
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(path);
}

// Each limit is tried at its last allowed value and one past it: 100 bytes and 101, two files and
// three. The message has to name the limit that was broken.
TEST(StoredZip, LimitsHoldAtTheirEdge) {
    storedzip::Limits limits;
    limits.maxEntries = 2;
    limits.maxEntryBytes = 100;
    std::string error;
    EXPECT_TRUE(readBack(storedzip::write({{"a", std::vector<uint8_t>(100, 1)}, {"b", {}}}), error, limits)) << error;
    EXPECT_FALSE(readBack(storedzip::write({{"a", std::vector<uint8_t>(101, 1)}}), error, limits));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
    EXPECT_FALSE(readBack(storedzip::write({{"a", {}}, {"b", {}}, {"c", {}}}), error, limits));
    EXPECT_NE(error.find("3 files"), std::string::npos) << error;
}

TEST(StoredZip, ADamagedOrUnusualArchiveIsRefused) {
    const std::vector<uint8_t> good = storedzip::write({{"ccs_test_v1.dat", bytes("coins and more coins")}});
    // The entry's data starts after the 30-byte local header and its 15-byte name.
    const std::size_t data = 30 + 15;
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
    };
    // A copy of the good archive with one byte replaced, so each case has a single thing wrong.
    auto changed = [&](std::size_t at, uint8_t to) {
        std::vector<uint8_t> a = good;
        a[at] = to;
        return a;
    };
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> commented = good;
    // The archive ends with the two-byte length of its comment, low byte first. Setting that to 3
    // and adding three bytes makes a well-formed comment, so it is the comment itself that is
    // refused.
    commented.at(commented.size() - 2) = 3;
    commented.insert(commented.end(), {'x', 'y', 'z'});
    std::vector<uint8_t> padded = good;
    // The data is 20 bytes long, so the extra byte lands just behind it and pushes the table one
    // place on.
    padded.insert(padded.begin() + data + 20, 0);  // a byte between the data and the table
    // In the local header, offset 8 holds the compression method, where 8 means deflate, and bit 0
    // at offset 6 marks encryption. The archives with bad names come from the writer itself, which
    // does not refuse them; the reader has to.
    const Case cases[] = {
        {"empty", {}},
        {"one byte short", cut},
        {"a flipped data byte", changed(data + 3, 'X')},
        {"compressed", changed(8, 8)},
        {"encrypted", changed(6, 1)},
        {"with a comment", commented},
        {"with a stray byte", padded},
        {"a folder in the name", storedzip::write({{"../ccs_test_v1.dat", {}}})},
        {"a path", storedzip::write({{"saves/ccs_test_v1.dat", {}}})},
        {"a name twice", storedzip::write({{"a", {}}, {"a", {}}})},
        {"an empty name", storedzip::write({{"", {}}})},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readBack(c.archive, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
