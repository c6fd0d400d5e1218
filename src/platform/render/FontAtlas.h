#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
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

    // All at once, or each glyph when text first asks for it and the rest a little at a time
    // between frames (bakeMore): a first frame then waits for the few glyphs it shows, not for
    // all of them.
    enum class Baking { AllAtOnce, AsNeeded };

    // Reads the font (and the bold face beside it, "<name>-Bold.ttf"); false with a logged
    // error when the font file can't be read. The baked atlas is kept in the cache folder, once
    // every glyph is baked, and taken from there while the fonts and the way of baking are the
    // same, byte for byte.
    bool load(const std::string& regularPath, Baking baking = Baking::AllAtOnce);
    // Bakes glyphs not asked for yet, for about `budget`; true once every glyph is baked.
    bool bakeMore(std::chrono::microseconds budget);
    bool complete() const { return pending_.empty(); }
    // The rows of pixels baked into since the last call, [first, end); first == end for none.
    std::pair<int, int> takeChangedRows();
    // Where the baked atlas is kept: by default $XDG_CACHE_HOME/ringhop (or ~/.cache/ringhop);
    // empty for nowhere.
    static void setCacheDirectory(std::string directory);
    static std::string cacheDirectory();
    // The atlas came from the cache rather than being baked.
    bool fromCache() const { return fromCache_; }

    // The glyph for a codepoint, falling back to '?' for ones the atlas doesn't hold. Baked
    // here if it wasn't yet.
    const Glyph& glyph(char32_t codepoint, bool bold) const;
    float kerning(const Glyph& left, const Glyph& right, bool bold) const;
    float ascent() const { return ascent_; }
    float lineHeight() const { return lineHeight_; }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    struct Face;
    // Bakes one glyph into the atlas, once; false when the atlas is full.
    bool bake(char32_t codepoint, bool bold) const;
    void finish() const;
    std::uint64_t cacheKey() const;
    bool readCache(const std::string& path, std::uint64_t key);
    void writeCache(const std::string& path, std::uint64_t key) const;

    std::vector<std::uint8_t> regularData_, boldData_;
    int width_ = 1024, height_ = 2048;
    float ascent_ = 0.0f, lineHeight_ = 0.0f;
    bool fromCache_ = false;
    std::shared_ptr<void> regularInfo_, boldInfo_;
    std::string cachePath_;
    std::uint64_t key_ = 0;
    // What baking fills in as glyphs are asked for, from const text layout too.
    mutable std::unordered_map<char32_t, Glyph> regular_, bold_;
    mutable std::vector<std::uint8_t> pixels_;
    mutable int penX_ = 0, penY_ = 0, rowHeight_ = 0;
    mutable std::vector<std::pair<char32_t, bool>> pending_;      // not baked yet, the last first
    mutable std::unordered_map<char32_t, std::uint8_t> settled_;  // bit 0 regular, bit 1 bold: tried
    mutable int changedFirst_ = 0, changedEnd_ = 0;
    mutable std::chrono::steady_clock::duration bakeTime_{};
    mutable bool full_ = false;
};

// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::u32string decodeUtf8(const std::string& text);

}  // namespace engine::render
