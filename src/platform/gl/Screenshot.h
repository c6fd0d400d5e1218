#pragma once

#include <string>

namespace engine::gl {

// Reads the current framebuffer (the frame just drawn, before it is shown) and writes it as
// a PNG. False with a logged error when the file can't be written.
bool saveScreenshot(const std::string& path, int width, int height);

}  // namespace engine::gl
