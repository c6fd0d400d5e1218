/*
 * Keeps the glyph atlas in a one-channel texture and turns strings into glyph quads for a batch.
 * Both text methods lay the string out at its final size and add one quad per placed glyph. Laying
 * out can bake new glyphs into the atlas pixels, so bindAtlas belongs after the text is added and
 * before the batch is drawn; it sends up the rows changed since the last upload. load has to
 * succeed before any of this.
 */
#include "platform/gl/TextRenderer.h"

#include <algorithm>

#include "platform/gl/QuadBatch.h"
#include "platform/render/TextLayout.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

TextRenderer::~TextRenderer() {
    if (texture_) glDeleteTextures(1, &texture_);
}

bool TextRenderer::load(const std::string& fontPath) {
    // A font that fails to load leaves texture_ at 0, so the destructor has nothing to delete.
    if (!font_.load(fontPath, FontAtlas::Baking::AsNeeded)) return false;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Rows are one byte per texel with no padding; GL's default alignment of 4 would skew an atlas
    // whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.pixels().data());
    font_.takeChangedRows();  // all of them went up just now
    // The texture has no mipmaps, and GL's default minifying filter would need them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void TextRenderer::bindAtlas(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The range is half-open: rows 10 to 14 upload four rows, starting 10 * width bytes into the
    // pixels.
    const auto [first, end] = font_.takeChangedRows();
    if (end <= first) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, font_.width(), end - first, GL_RED, GL_UNSIGNED_BYTE,
                    font_.pixels().data() + static_cast<std::size_t>(first) * static_cast<std::size_t>(font_.width()));
}

void TextRenderer::addScreenText(QuadBatch& batch, const std::string& text, const glm::vec4& rect, float fontPx,
                                 bool bold, TextAlign align, const glm::vec4& colour, const glm::vec4& outline) const {
    if (text.empty() || fontPx < 1.0f || colour.a <= 0.0f) return;
    const TextBlock block = layoutText(font_, text, fontPx, bold, align, rect.z, rect.z);
    // A 30 pixel block in a 40 pixel rectangle starts 5 down; a taller block sticks out equally
    // above and below.
    const glm::vec2 origin{rect.x, rect.y + (rect.w - block.size.y) * 0.5f};
    QuadStyle style;
    style.kind = QuadKind::Glyph;
    style.colour = colour;
    style.secondary = {glm::vec3(outline), std::clamp(outline.a, 0.0f, 0.4f)};
    for (const PlacedGlyph& g : block.glyphs) {
        const glm::vec2 a = origin + g.min, b = origin + g.max;
        // Atlas rows run downwards like the screen, so the glyph's top gets uvMin.y.
        const glm::vec3 corners[4] = {{a.x, b.y, 0}, {b.x, b.y, 0}, {b.x, a.y, 0}, {a.x, a.y, 0}};
        // The corners start at the bottom left, so the first texture corner pairs uvMin.x with
        // uvMax.y.
        batch.add(corners, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, style, b - a);
    }
}

void TextRenderer::addWorldText(QuadBatch& batch, const std::string& text, const glm::vec3& centre,
                                const glm::vec3& right, const glm::vec3& up, float height, bool bold, TextAlign align,
                                const glm::vec4& colour, const glm::vec4& outline) const {
    if (text.empty() || height <= 0.0f || colour.a <= 0.0f) return;
    const TextBlock block = layoutText(font_, text, height, bold, align, 0.0f);
    // A block 4 wide starts at 0 for Left, -4 for Right and -2 when centred.
    const float left = align == TextAlign::Left    ? 0.0f
                       : align == TextAlign::Right ? -block.size.x
                                                   : -block.size.x * 0.5f;
    const float top = block.size.y * 0.5f;
    QuadStyle style;
    style.kind = QuadKind::Glyph;
    style.colour = colour;
    style.secondary = {glm::vec3(outline), std::clamp(outline.a, 0.0f, 0.4f)};
    // Layout y runs down while `up` points up, so y is subtracted: in a block 2 high, y 0 lands 1
    // above the centre. `right` and `up` need unit length for `height` to hold.
    const auto place = [&](glm::vec2 p) { return centre + right * (left + p.x) + up * (top - p.y); };
    for (const PlacedGlyph& g : block.glyphs) {
        const glm::vec3 corners[4] = {place({g.min.x, g.max.y}), place({g.max.x, g.max.y}), place({g.max.x, g.min.y}),
                                      place({g.min.x, g.min.y})};
        batch.add(corners, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, style, g.max - g.min);
    }
}

}  // namespace engine::gl
