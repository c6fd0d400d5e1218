#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// One glyph in the atlas, its metrics in pixels at the atlas's bake size.
struct Glyph {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // in the atlas, 0..1
    glm::vec2 offset{0.0f};              // top-left of the bitmap from the pen, y down
    glm::vec2 size{0.0f};                // bitmap size
    float advance = 0.0f;
    int glyphIndex = 0;
};

// Signed-distance glyphs of the regular and bold UI font, baked once into one single-channel
// bitmap. Distance fields stay sharp when drawn at any size, so a single atlas serves every
// window size and the labels in the 3D scene.
class FontAtlas {
public:
    static constexpr float kBakeSize = 44.0f;  // pixel height the glyphs are baked at
    static constexpr int kSpread = 6;          // pixels of distance either side of the edge

    // Reads the font (and the bold face beside it, "<name>-Bold.ttf"); false with a logged
    // error when the font file can't be read. The baked atlas is kept in the cache folder and
    // taken from there while the fonts and the way of baking are the same, byte for byte.
    bool load(const std::string& regularPath);
    // Where the baked atlas is kept: by default $XDG_CACHE_HOME/ringhop (or ~/.cache/ringhop);
    // empty for nowhere.
    static void setCacheDirectory(std::string directory);
    static std::string cacheDirectory();
    // The atlas came from the cache rather than being baked.
    bool fromCache() const { return fromCache_; }

    // The glyph for a codepoint, falling back to '?' for ones not baked.
    const Glyph& glyph(char32_t codepoint, bool bold) const;
    float kerning(const Glyph& left, const Glyph& right, bool bold) const;
    float ascent() const { return ascent_; }
    float lineHeight() const { return lineHeight_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    struct Face;
    bool bakeFace(Face& face, std::unordered_map<char32_t, Glyph>& glyphs);
    std::uint64_t cacheKey() const;
    bool readCache(const std::string& path, std::uint64_t key);
    void writeCache(const std::string& path, std::uint64_t key) const;

    std::vector<std::uint8_t> regularData_, boldData_;
    std::unordered_map<char32_t, Glyph> regular_, bold_;
    std::vector<std::uint8_t> pixels_;
    int width_ = 1024, height_ = 2048;
    int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    float ascent_ = 0.0f, lineHeight_ = 0.0f;
    bool fromCache_ = false;
    std::shared_ptr<void> regularInfo_, boldInfo_;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::u32string decodeUtf8(const std::string& text);

}  // namespace engine::render
