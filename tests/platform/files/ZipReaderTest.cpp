// Reading the zip archives a player's own tools make: deflated or stored, whole and within the
// limits, or refused with the reason.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/StoredZip.h"
#include "platform/files/ZipReader.h"

namespace fs = std::filesystem;

namespace {

// An archive made by Python's zipfile: `body` runs with `z` open for writing.
std::vector<uint8_t> pythonZip(const std::string& body) {
    const fs::path path = fs::temp_directory_path() / ("ringhop-zipreader-" + std::to_string(::getpid()) + ".zip");
    // An archive left from before must not be taken for the new one if Python fails.
    fs::remove(path);
    // The body becomes one indented line inside the with block, so several statements are joined
    // by semicolons. It sits within double quotes for the shell and must use single quotes itself.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n    " + body + "\" " +
        path.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << body;
    std::ifstream in(path, std::ios::binary);
    // The empty braces stand for the end iterator, so this takes the whole file. If Python made
    // none, the result is empty.
    std::vector<uint8_t> out{std::istreambuf_iterator<char>(in), {}};
    fs::remove(path);
    return out;
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The offset of the first entry's data: after the 30-byte local header, its name and extra field.
std::size_t firstData(const std::vector<uint8_t>& zip) {
    // Both lengths are two bytes, low byte first: the name's at 26 and the extra field's at 28.
    // For a.dat without an extra field that gives 30 + 5 + 0 = 35.
    return 30 + (zip[26] | zip[27] << 8) + (zip[28] | zip[29] << 8);
}

}  // namespace

// The same two files packed three ways must give equal entries, so callers need not care which
// tool made the archive.
TEST(ZipReader, DeflatedAndStoredArchivesReadBackByteForByte) {
    const std::string text(3000, 'c');
    struct Case {
        const char* name;
        std::vector<uint8_t> archive;
    };
    const std::vector<Case> cases = {
        {"deflated by zipfile", pythonZip("z.writestr('a.dat', b'first', zipfile.ZIP_DEFLATED); z.writestr('b.dat', "
                                          "b'c' * 3000, zipfile.ZIP_DEFLATED)")},
        {"stored by zipfile", pythonZip("z.writestr('a.dat', b'first'); z.writestr('b.dat', b'c' * 3000)")},
        {"the game's own", storedzip::write({{"a.dat", bytes("first")}, {"b.dat", bytes(text)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto entries = zipreader::read(c.archive, {}, error);
        ASSERT_TRUE(entries) << error;
        EXPECT_EQ(*entries, (std::vector<storedzip::Entry>{{"a.dat", bytes("first")}, {"b.dat", bytes(text)}}));
    }
    std::string error;
    const auto none = zipreader::read(storedzip::write({}), {}, error);
    // An archive with no files is read successfully as an empty list, which is not the same as
    // being refused.
    ASSERT_TRUE(none) << error;
    EXPECT_TRUE(none->empty());
}

TEST(ZipReader, DamagedHostileAndUnusualArchivesAreRefusedWithTheReason) {
    std::vector<uint8_t> badChecksum = pythonZip("z.writestr('a.dat', b'x' * 100, zipfile.ZIP_STORED)");
    // The data is stored as it is, so one flipped byte leaves every length right and only the
    // checksum can tell.
    badChecksum[firstData(badChecksum) + 10] ^= 0xff;
    std::vector<uint8_t> badDeflate = pythonZip("z.writestr('a.dat', bytes(range(256)) * 3, zipfile.ZIP_DEFLATED)");
    // Leaves the first two bytes and garbles the next twelve. The file would unpack to 768 bytes,
    // below the limit set here, so its size cannot be the reason for refusing it.
    for (std::size_t i = 0; i < 12; ++i) badDeflate[firstData(badDeflate) + 2 + i] ^= 0x5a;
    storedzip::Limits limits;
    // Small limits keep the archives small: three files or 1001 bytes are already too much.
    limits.maxEntries = 2;
    limits.maxEntryBytes = 1000;
    struct Case {
        const char* name;
        std::vector<uint8_t> archive;
        // Part of the message that is expected, so a case cannot pass by being refused for some
        // other reason.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a checksum that does not match", badChecksum, "a.dat is damaged"},
        {"deflated data that is damaged", badDeflate, "a.dat is damaged"},
        {"a bomb: a little that unpacks to far more than a save",
         pythonZip("z.writestr('a.dat', bytes(5000000), zipfile.ZIP_DEFLATED)"), "larger than any save"},
        {"one byte over the limit", pythonZip("z.writestr('a.dat', bytes(1001), zipfile.ZIP_DEFLATED)"), "1001 bytes"},
        {"three files where two may be", pythonZip("z.writestr('a', b''); z.writestr('b', b''); z.writestr('c', b'')"),
         "3 files"},
        {"a folder in a name", pythonZip("z.writestr('saves/a.dat', b'x')"), "no plain file name"},
        {"a name that climbs out", pythonZip("z.writestr('../a.dat', b'x')"), "no plain file name"},
        {"a name twice",
         pythonZip("import warnings; warnings.simplefilter('ignore'); z.writestr('a', b'1'); z.writestr('a', b'2')"),
         "a twice"},
        {"another compression", pythonZip("z.writestr('a.dat', b'x' * 50, zipfile.ZIP_BZIP2)"), "other than deflate"},
        {"no zip at all", bytes("PK\x03\x04 but nothing after"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If Python failed, the archive would be empty and refused for that alone, which would
        // hide what the case is meant to test.
        ASSERT_FALSE(c.archive.empty());
        std::string error;
        EXPECT_FALSE(zipreader::read(c.archive, limits, error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // At the limit itself the file is read.
    std::string error;
    // Exactly 1000 bytes, the partner of the 1001-byte case above: the limit is the largest size
    // still allowed.
    const auto atLimit =
        zipreader::read(pythonZip("z.writestr('a.dat', bytes(1000), zipfile.ZIP_DEFLATED)"), limits, error);
    ASSERT_TRUE(atLimit) << error;
    EXPECT_EQ(atLimit->at(0).bytes.size(), 1000u);
}
