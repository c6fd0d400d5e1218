// Draws the game's icon, a ball bouncing over a stair of the tower on a sky tile, as PNG files
// in the sizes the desktop's icon theme asks for. Run by the build; not installed.
//
//   ringhop-icon OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE/apps/ringhop.png for each size

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// The PNGs' deflate is zlib's at its best, not stb's own, which leaves a third more bytes: the
// page downloads its icons with the game.
unsigned char* deflateBest(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_COMPRESSION) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS deflateBest
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba over(Rgba top, Rgba under) {
    const float a = top.a + under.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

float smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Distance from p to a rounded rectangle centred at c with half size h and corner radius r
// (negative inside).
float roundedBox(float px, float py, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::abs(px - cx) - hx + r, qy = std::abs(py - cy) - hy + r;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// The picture at a point of the unit square (y down), before anti-aliasing.
Rgba shade(float x, float y) {
    Rgba c{0, 0, 0, 0};
    if (roundedBox(x, y, 0.5f, 0.5f, 0.47f, 0.47f, 0.2f) > 0) return c;
    // Sky: a dusk gradient, rose at the foot to violet-blue at the top.
    c = {0.46f + 0.5f * y, 0.52f + 0.1f * y, 0.86f - 0.2f * y, 1};
    // The pole, lit from the left.
    if (std::abs(x - 0.5f) < 0.1f) {
        const float lit = 0.98f - 1.6f * std::abs(x - 0.46f);
        c = {lit, lit * 0.98f, lit * 0.95f, 1};
    }
    // The stair piece, a slab to the left of the pole, with a darker front face.
    if (roundedBox(x, y, 0.36f, 0.7f, 0.24f, 0.045f, 0.02f) < 0) c = {0.25f, 0.65f, 0.36f, 1};
    if (roundedBox(x, y, 0.36f, 0.75f, 0.24f, 0.02f, 0.01f) < 0) c = {0.16f, 0.46f, 0.25f, 1};
    // Its shadow under the ball.
    const float shadow = (x - 0.36f) * (x - 0.36f) / 0.012f + (y - 0.665f) * (y - 0.665f) / 0.0004f;
    if (shadow < 1) c = over({0, 0, 0, 0.35f * (1 - shadow)}, c);
    // The ball, with a highlight.
    const float dx = x - 0.36f, dy = y - 0.43f, d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.16f) {
        const float light = std::max(0.0f, 1 - std::hypot(x - 0.31f, y - 0.38f) / 0.17f);
        const float rim = 0.78f + 0.22f * std::sqrt(std::max(0.0f, 1 - (d / 0.16f) * (d / 0.16f)));
        c = {std::min(1.0f, 0.92f * rim + 0.5f * light * light), 0.16f * rim + 0.6f * light * light,
             0.2f * rim + 0.6f * light * light, 1};
    }
    // Motion marks above the ball.
    for (float mx : {0.3f, 0.36f, 0.42f})
        if (std::abs(x - mx) < 0.012f && y > 0.14f && y < 0.23f) c = over({1, 1, 1, 0.7f * smooth(0.14f, 0.23f, y)}, c);
    return c;
}

bool write(const std::filesystem::path& dir, int size) {
    constexpr int kSamples = 4;  // per axis, for smooth edges at every size
    std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = shade((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            unsigned char* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
            const float n = kSamples * kSamples;
            auto byte = [](float v) {
                return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            out[0] = byte(a > 0 ? r / a : 0);
            out[1] = byte(a > 0 ? g / a : 0);
            out[2] = byte(a > 0 ? b / a : 0);
            out[3] = byte(a / n);
        }
    const std::filesystem::path folder = dir / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = (folder / "ringhop.png").string();
    if (!stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
        std::fprintf(stderr, "ringhop-icon: cannot write %s\n", file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: ringhop-icon OUT_DIR SIZE...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "ringhop-icon: '%s' is not an icon size\n", argv[i]);
            return 2;
        }
        if (!write(argv[1], size)) return 1;
    }
    return 0;
}
