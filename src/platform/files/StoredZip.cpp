/*
 * Turns a list of named byte blocks into one zip archive and back. The writer puts each entry's
 * header, name and data into the output while gathering the matching table of contents on the
 * side, then appends that table and a closing record. The reader works from the closing record to
 * the table and from there to each entry, holding the two descriptions of an entry against each
 * other. It also follows where the data ends, so gaps and overlaps are refused, and entries come
 * back only once the whole archive has passed.
 */
#include "platform/files/StoredZip.h"

#include <array>
#include <set>

namespace storedzip {
namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
// Bytes in the fixed part of each record; names, extra fields and comments come on top.
constexpr std::size_t kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22;
// Version 2.0 of the format: what plain stored entries need.
constexpr uint16_t kVersion = 20;
// 1980-01-01 00:00 in the format's DOS time: the same bytes for the same saves.
constexpr uint16_t kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 1;

// Low byte first on every machine, as the format asks: the local signature 0x04034b50 goes out as
// 50 4b 03 04.
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// Neither getter checks bounds: the caller must first have shown that the two or four bytes lie
// inside b.
uint16_t get16(std::span<const uint8_t> b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t get32(std::span<const uint8_t> b, std::size_t at) {
    return static_cast<uint32_t>(get16(b, at)) | static_cast<uint32_t>(get16(b, at + 2)) << 16;
}

}  // namespace

// The range leaves out the space as well as control characters. Bytes from 0x80 up fail whether
// char is signed (they are negative) or not (they are above 0x7e).
bool plainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c < 0x21 || c > 0x7e || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

uint32_t crc32(std::span<const uint8_t> bytes) {
    // Built on the first call and kept; each element is what eight single-bit steps do to one byte
    // value, so the loop below can go a byte at a time.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The register starts with all bits set and is inverted at the end, so empty input gives 0.
    uint32_t c = 0xffffffffu;
    for (uint8_t b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Sizes and offsets must fit in 32 bits, and name lengths and the entry count in 16, since the
// format's fields are no wider.
std::vector<uint8_t> write(const std::vector<Entry>& entries) {
    std::vector<uint8_t> out, central;
    for (const Entry& e : entries) {
        // Taken before the header goes out, as the table must point at the header's first byte. An
        // entry with a 5-byte name and 10 bytes of data at offset 0 puts the next one at 30 + 5 +
        // 10 = 45.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t crc = crc32(e.bytes);
        const auto size = static_cast<uint32_t>(e.bytes.size());
        const auto nameLength = static_cast<uint16_t>(e.name.size());
        put32(out, kLocalSignature);
        put16(out, kVersion);
        put16(out, 0);  // flags
        put16(out, 0);  // stored
        put16(out, kDosTime);
        put16(out, kDosDate);
        put32(out, crc);
        // Packed and unpacked size, the same for stored data.
        put32(out, size);
        put32(out, size);
        put16(out, nameLength);
        put16(out, 0);  // no extra field
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());

        put32(central, kCentralSignature);
        put16(central, kVersion);  // made by
        put16(central, kVersion);  // needed
        put16(central, 0);
        put16(central, 0);
        put16(central, kDosTime);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, nameLength);
        put16(central, 0);  // extra
        put16(central, 0);  // comment
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, 0);  // external attributes
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // Must be read before the table is appended: this is where the table begins.
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, kEndSignature);
    put16(out, 0);
    put16(out, 0);
    // The count on this disk, then the count in total; the reader wants them equal.
    put16(out, static_cast<uint16_t>(entries.size()));
    put16(out, static_cast<uint16_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);  // no comment
    return out;
}

std::optional<std::vector<Entry>> read(std::span<const uint8_t> b, const Limits& limits, std::string& error) {
    auto fail = [&error](std::string why) -> std::optional<std::vector<Entry>> {
        error = std::move(why);
        return std::nullopt;
    };
    // The end record closes the archive; an archive of ours has no comment after it.
    if (b.size() < kEndRecord) return fail("it is too short to be a zip archive");
    // The size check above keeps this from wrapping. An archive of only the end record has end = 0
    // and reads as an empty list.
    const std::size_t end = b.size() - kEndRecord;
    if (get32(b, end) != kEndSignature)
        return fail("it is not a zip archive (or one with a comment, which saves never have)");
    const uint16_t count = get16(b, end + 10);
    const uint32_t centralSize = get32(b, end + 12), centralOffset = get32(b, end + 16);
    if (get16(b, end + 4) != 0 || get16(b, end + 6) != 0 || get16(b, end + 8) != count)
        return fail("it is a zip archive split over several parts");
    if (count > limits.maxEntries)
        return fail("it holds " + std::to_string(count) + " files, more than a save folder has");
    // The first test guards the subtraction in the second. Past this line the table fills exactly
    // the bytes from centralOffset to end.
    if (centralOffset > end || centralSize != end - centralOffset) return fail("its table of contents is out of place");

    std::vector<Entry> entries;
    std::set<std::string> names;
    std::size_t at = centralOffset;
    std::size_t dataEnd = 0;  // where the last entry's data ended: entries follow one another
    for (uint16_t i = 0; i < count; ++i) {
        // The bounds test comes first, so the signature is read only when a whole fixed header
        // fits.
        if (at + kCentralHeader > end || get32(b, at) != kCentralSignature)
            return fail("its table of contents is damaged");
        const uint16_t flags = get16(b, at + 8), method = get16(b, at + 10);
        const uint32_t crc = get32(b, at + 16), packed = get32(b, at + 20), size = get32(b, at + 24);
        const uint16_t nameLength = get16(b, at + 28), extraLength = get16(b, at + 30),
                       commentLength = get16(b, at + 32);
        const uint32_t local = get32(b, at + 42);
        // The three variable parts follow the fixed one: a 5-byte name alone puts the next record
        // 51 bytes on.
        const std::size_t next = at + kCentralHeader + nameLength + extraLength + commentLength;
        if (next > end) return fail("its table of contents is damaged");
        std::string name(reinterpret_cast<const char*>(b.data() + at + kCentralHeader), nameLength);
        if (!plainName(name)) return fail("it holds a file whose name is no plain file name");
        if (!names.insert(name).second) return fail("it holds " + name + " twice");
        if (flags & 1) return fail(name + " is encrypted");
        if (method != 0 || packed != size) return fail(name + " is compressed, and saves are stored as they are");
        if (size > limits.maxEntryBytes)
            return fail(name + " is " + std::to_string(size) + " bytes, larger than any save");

        // Each header must start just where the data before it ended, the first at 0, so no two
        // entries share bytes and nothing hides between them.
        if (local != dataEnd || local + kLocalHeader > centralOffset || get32(b, local) != kLocalSignature)
            return fail(name + " is not where the table of contents says");
        const uint16_t localNameLength = get16(b, local + 26), localExtra = get16(b, local + 28);
        // The local extra field may differ in length from the table's, so it is skipped by its own
        // length and not compared.
        const std::size_t data = local + kLocalHeader + localNameLength + localExtra;
        // The bounds test stands before the name comparison, which reads from b.
        if (get16(b, local + 6) != flags || get16(b, local + 8) != method || get32(b, local + 14) != crc ||
            get32(b, local + 18) != packed || get32(b, local + 22) != size || localNameLength != nameLength ||
            data + size > centralOffset ||
            std::string(reinterpret_cast<const char*>(b.data() + local + kLocalHeader), localNameLength) != name)
            return fail(name + "'s own header does not match the table of contents");
        const std::span<const uint8_t> bytes = b.subspan(data, size);
        // The headers agreeing only shows that they match each other; this holds them against the
        // data itself.
        if (crc32(bytes) != crc) return fail(name + " is damaged (its checksum does not match)");
        entries.push_back({std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end())});
        dataEnd = data + size;
        at = next;
    }
    // The count and the table's size must tell the same story: after the last record the walk has
    // to land on the end record.
    if (at != end) return fail("its table of contents is damaged");
    if (dataEnd != centralOffset) return fail("it holds bytes that belong to no file");
    return entries;
}

}  // namespace storedzip
