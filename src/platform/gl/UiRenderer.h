#pragma once

#include <functional>
#include <vector>

#include "platform/gl/QuadBatch.h"
#include "platform/render/UiLayout.h"

namespace engine {
class Resources;
}

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

class TextRenderer;

// How an image sprite name is drawn.
struct SpriteShape {
    QuadKind kind = QuadKind::Rect;
    glm::vec3 base{1.0f};  // ball previews: the skin's colours
    glm::vec3 secondary{0.0f};
    int look = 0;
    glm::vec4 tint{1.0f};  // a plain sprite's colour
};
SpriteShape spriteShape(const std::string& sprite, const Resources& resources);

// Light text is outlined in dark wherever it is drawn, on the screen or in the scene.
bool textNeedsOutline(const glm::vec4& colour);

// Fills a quad batch with the laid-out UI: images, buttons and text, in order. Elements inside
// a scroll view are cut to it with the scissor: where the clip changes, `flush` draws what the
// batch holds so far under the scissor then in force. The scissor is off again on return.
void addUi(QuadBatch& batch, const std::vector<UiElement>& elements, const CanvasFrame& frame,
           const Resources& resources, const TextRenderer& text, const std::function<void()>& flush = {});

}  // namespace engine::gl
