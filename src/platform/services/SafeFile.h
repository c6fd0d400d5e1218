#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whole-file reads and writes that never leave a damaged file behind, for saves and settings.
namespace safefile {

enum class ReadStatus { Read, Missing, Failed };

// Saves are a few hundred bytes; anything far larger is not one of ours and is not read whole.
inline constexpr size_t kMaxFileSize = 16u << 20;

ReadStatus readWhole(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// Writes bytes to the spare file "<path>.tmp", then swaps it with path in one rename, so that a
// failed or interrupted save leaves the previous file whole (the spare keeps the previous save
// after a swap). No fsync: the wallet saves once per coin.
bool replace(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
// Copies a file the reader rejected to "<path>.corrupt-YYYYMMDD-HHMMSS" (made unique) before it is
// overwritten; returns the copy's path, or nothing and the reason.
std::optional<std::string> keepDamagedCopy(const std::string& path, std::string& error);

}  // namespace safefile
