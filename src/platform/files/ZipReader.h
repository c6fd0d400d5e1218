#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/StoredZip.h"

// Reads the few small files of a zip archive as the player's own tools make it: stored or
// deflated (what `zip` and a file manager write), on the desktop through minizip. Only plain file
// names, none twice, no encryption; every entry is read whole within the limits and its checksum
// checked before anything is handed back. A build without minizip reads stored entries only (the
// page has its picker store a deflated archive's files first).
namespace zipreader {

std::optional<std::vector<storedzip::Entry>> read(std::span<const uint8_t> archive, const storedzip::Limits& limits,
                                                  std::string& error);

}  // namespace zipreader
