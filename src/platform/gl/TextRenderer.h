#pragma once

#include <chrono>
#include <string>

#include <glm/glm.hpp>
#include "platform/gl/GlApi.h"

#include "platform/core/Ui.h"
#include "platform/render/FontAtlas.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

class QuadBatch;

// Puts text into a quad batch, on the screen or in the 3D scene, from the glyph atlas.
class TextRenderer {
public:
    TextRenderer() = default;
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The glyphs are baked as text first asks for them (so a first frame waits only for those it
    // shows) and the rest between frames.
    bool load(const std::string& fontPath);
    // Binds the atlas, with whatever was baked since it was last bound.
    void bindAtlas(GLenum unit);
    // Bakes glyphs not asked for yet for a short while (kBakeBudget); after a frame.
    void bakeBetweenFrames() { font_.bakeMore(kBakeBudget); }
    static constexpr std::chrono::microseconds kBakeBudget{2000};
    const FontAtlas& font() const { return font_; }

    // Text in a screen rectangle (pixels, y down: left, top, width, height), wrapped to its
    // width and centred in its height.
    // `outline`: the outline's colour, and in alpha its width in the glyphs' distance field (0 to
    // 0.4; 0 for none).
    void addScreenText(QuadBatch& batch, const std::string& text, const glm::vec4& rect, float fontPx, bool bold,
                       TextAlign align, const glm::vec4& colour, const glm::vec4& outline = glm::vec4(0.0f)) const;
    // Text facing along the given right and up directions, centred on a point (aligned
    // about it horizontally), `height` world units per em.
    void addWorldText(QuadBatch& batch, const std::string& text, const glm::vec3& centre, const glm::vec3& right,
                      const glm::vec3& up, float height, bool bold, TextAlign align, const glm::vec4& colour,
                      const glm::vec4& outline = glm::vec4(0.0f)) const;

private:
    FontAtlas font_;
    GLuint texture_ = 0;
};

}  // namespace engine::gl
