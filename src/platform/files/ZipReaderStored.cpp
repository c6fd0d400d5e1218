#include "platform/files/ZipReader.h"

namespace zipreader {

// The browser build has no zlib: it reads stored archives, which every build writes and which the
// page's file picker makes of a deflated one with the browser's own inflater.
std::optional<std::vector<storedzip::Entry>> read(std::span<const uint8_t> archive, const storedzip::Limits& limits,
                                                  std::string& error) {
    return storedzip::read(archive, limits, error);
}

}  // namespace zipreader
