/*
 * Copies the frame's pixels back from OpenGL as tightly packed RGB bytes and has stb_image_write
 * encode them as a PNG.
 */
#include "platform/gl/Screenshot.h"

#include <cstdint>
#include <vector>

#include "platform/gl/GlApi.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

#include "platform/core/Log.h"

namespace engine::gl {

bool saveScreenshot(const std::string& path, int width, int height) {
    const auto rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
    // By default OpenGL pads rows to a multiple of 4 bytes. At a width of 541, a row of 1623 bytes
    // would take 1624, skewing the picture and running past the end of `pixels`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows start at the bottom; an image file's at the top.
    stbi_flip_vertically_on_write(1);
    const int ok = stbi_write_png(path.c_str(), width, height, 3, pixels.data(), static_cast<int>(rowBytes));
    if (!ok) {
        Log::error("screenshot: can't write " + path);
        return false;
    }
    Log::info("screenshot: wrote " + path);
    return true;
}

}  // namespace engine::gl
