#pragma once

#include <string>

namespace engine::sdl {

// Opens the address in the system's browser; false when the system could not.
bool openUrl(const std::string& url);

}  // namespace engine::sdl
