#include "platform/files/ZipReader.h"

namespace zipreader {

// The browser build has no zlib: it reads the stored archives that every build writes.
std::optional<std::vector<storedzip::Entry>> read(std::span<const uint8_t> archive, const storedzip::Limits& limits,
                                                  std::string& error) {
    return storedzip::read(archive, limits, error);
}

}  // namespace zipreader
