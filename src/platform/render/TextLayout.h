#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Ui.h"

namespace engine::render {

class FontAtlas;
struct Glyph;

// A glyph placed on the page: its box in page units (y down from the block's top) and its
// place in the atlas.
struct PlacedGlyph {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    glm::vec2 size{0.0f};  // of the whole block
    int lines = 0;
};

// Lays out text at a font size (page units per em height): explicit line breaks, word wrap
// at `wrapWidth` (0 or less: no wrapping) and alignment of each line inside `alignWidth`
// (the block's own width when 0).
TextBlock layoutText(const FontAtlas& font, const std::string& text, float fontSize, bool bold, TextAlign align,
                     float wrapWidth, float alignWidth = 0.0f);

}  // namespace engine::render
