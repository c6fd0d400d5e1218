#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A few small files as one zip archive, stored without compression: any unzip tool opens it, and
// the files inside are byte for byte the ones that went in. The reader takes only what the
// writer makes (plain stored entries, no folders, no encryption, no zip64) and checks every
// length, offset and checksum before it hands anything back.
namespace storedzip {

struct Entry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool operator==(const Entry&) const = default;
};

struct Limits {
    std::size_t maxEntries = 16;
    std::size_t maxEntryBytes = 1u << 20;
};

std::vector<uint8_t> write(const std::vector<Entry>& entries);

// The entries in the archive's order, or nothing with `error` saying what is wrong. A name must
// be a plain file name: no folder, no "..", nothing outside printable ASCII, and none twice.
std::optional<std::vector<Entry>> read(std::span<const uint8_t> archive, const Limits& limits, std::string& error);

uint32_t crc32(std::span<const uint8_t> bytes);

// A name an entry may have: no folder, no "..", nothing outside printable ASCII.
bool plainName(const std::string& name);

}  // namespace storedzip
