#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/StoredZip.h"

// The save folder as one file the player can carry: a zip archive of the six save files, the
// same bytes as in the folder, so a bundle made in a browser unpacks into a desktop's save
// folder and the other way round.
namespace savebundle {

// The save files by name, as they lie in the data directory.
const std::vector<std::string>& saveFileNames();

// A bundle larger than this is no save folder.
inline constexpr std::size_t kMaxBundleBytes = 1u << 20;

// The bundle of the save files in `dir` that exist; nothing, and why, when one can't be read.
std::optional<std::vector<uint8_t>> pack(const std::string& dir, std::string& error);

// Reads a bundle (stored or deflated) and checks every file in it as the game would read it: the
// six save files and nothing else, each a record of its own type. Nothing, and the reason for the
// player (naming the files a bundle lacks), when any is amiss.
std::optional<std::vector<storedzip::Entry>> check(std::span<const uint8_t> bundle, std::string& error);

// What each save there was before an import is kept as: "<file>.before-import-YYYYMMDD-HHMMSS",
// the newest five of them.
inline constexpr const char* kBeforeImport = ".before-import-";

// Makes the checked bundle the save folder: each save file there now is first kept, flushed to
// the disk, as a dated copy beside the copies of earlier imports; then the bundle's six files
// are written whole, each as durably as a save. False, and why, when a write fails (the folder
// then holds each file whole, as it was or as the bundle has it, and the copies).
bool install(const std::string& dir, const std::vector<storedzip::Entry>& entries, std::string& error);

// The file name a bundle is offered under: ringhop-saves-YYYY-MM-DD.zip.
std::string bundleName(long long unixSeconds);

}  // namespace savebundle
