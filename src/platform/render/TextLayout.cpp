/*
 * Turns a string into glyph boxes and atlas coordinates ready to draw. The decoded text is split
 * at newlines, wrapParagraph splits each piece further at spaces, and only then are glyphs placed,
 * because alignment may need the width of the widest line. Measuring and placing sum the same
 * kerning and advances, so the two loops must change together or lines will drift from their
 * measured widths.
 */
#include "platform/render/TextLayout.h"

#include <algorithm>

#include "platform/render/FontAtlas.h"

namespace engine::render {
namespace {

struct Line {
    std::u32string text;
    float width = 0.0f;
};

float measure(const FontAtlas& font, const std::u32string& text, bool bold, float scale) {
    float pen = 0.0f;
    const Glyph* previous = nullptr;
    for (char32_t c : text) {
        const Glyph& g = font.glyph(c, bold);
        if (previous) pen += font.kerning(*previous, g, bold) * scale;
        pen += g.advance * scale;
        previous = &g;
    }
    return pen;
}

// Breaks one paragraph into lines no wider than the wrap width, at spaces; a word longer
// than a whole line stands on its own line.
void wrapParagraph(const FontAtlas& font, const std::u32string& paragraph, bool bold, float scale, float wrapWidth,
                   std::vector<Line>& lines) {
    if (wrapWidth <= 0.0f) {
        lines.push_back({paragraph, measure(font, paragraph, bold, scale)});
        return;
    }
    Line current;
    std::size_t start = 0;
    // The test is <= so that an empty paragraph still runs once, with an empty word, and gives a
    // blank line.
    while (start <= paragraph.size()) {
        std::size_t end = paragraph.find(U' ', start);
        if (end == std::u32string::npos) end = paragraph.size();
        const std::u32string word = paragraph.substr(start, end - start);
        const std::u32string candidate = current.text.empty() ? word : current.text + U' ' + word;
        const float width = measure(font, candidate, bold, scale);
        // An empty line takes the next word whatever its width, so an overlong word never leaves a
        // blank line before it. It also means that spaces at the start of a wrapped paragraph
        // vanish.
        if (width <= wrapWidth || current.text.empty()) {
            current = {candidate, width};
        } else {
            lines.push_back(current);
            current = {word, measure(font, word, bold, scale)};
        }
        start = end + 1;
    }
    lines.push_back(current);
}

}  // namespace

TextBlock layoutText(const FontAtlas& font, const std::string& text, float fontSize, bool bold, TextAlign align,
                     float wrapWidth, float alignWidth) {
    const float scale = fontSize / FontAtlas::kBakeSize;
    std::vector<Line> lines;
    const std::u32string all = decodeUtf8(text);
    std::size_t start = 0;
    // As above, <= keeps blank lines: "a\n" gives two lines, and an empty string gives one.
    while (start <= all.size()) {
        std::size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        wrapParagraph(font, all.substr(start, end - start), bold, scale, wrapWidth, lines);
        start = end + 1;
    }

    TextBlock block;
    block.lines = static_cast<int>(lines.size());
    for (const Line& l : lines) block.size.x = std::max(block.size.x, l.width);
    block.size.y = font.lineHeight() * scale * static_cast<float>(lines.size());
    const float boxWidth = alignWidth > 0.0f ? alignWidth : block.size.x;

    // A line wider than the box starts left of zero unless it is left-aligned: 120 wide in a box
    // of 100 starts at -20 when right-aligned and at -10 when centred.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        float pen = align == TextAlign::Left    ? 0.0f
                    : align == TextAlign::Right ? boxWidth - line.width
                                                : (boxWidth - line.width) * 0.5f;
        const float baseline = (font.ascent() + font.lineHeight() * static_cast<float>(i)) * scale;
        const Glyph* previous = nullptr;
        for (char32_t c : line.text) {
            const Glyph& g = font.glyph(c, bold);
            if (previous) pen += font.kerning(*previous, g, bold) * scale;
            // A glyph without width, such as a space, moves the pen but adds no box.
            if (g.size.x > 0.0f) {
                const glm::vec2 min{pen + g.offset.x * scale, baseline + g.offset.y * scale};
                block.glyphs.push_back({min, min + g.size * scale, g.uvMin, g.uvMax});
            }
            pen += g.advance * scale;
            previous = &g;
        }
    }
    return block;
}

}  // namespace engine::render
