#pragma once

#include <vector>

#include "platform/sdl/QuadBatch.h"
#include "platform/render/UiLayout.h"

namespace engine {
class Resources;
}

namespace engine::sdl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

class TextRenderer;

// How an image sprite name is drawn.
struct SpriteShape {
    QuadKind kind = QuadKind::Rect;
    glm::vec3 base{1.0f};       // ball previews: the skin's colours
    glm::vec3 secondary{0.0f};
    int look = 0;
};
SpriteShape spriteShape(const std::string& sprite, const Resources& resources);

// Fills a quad batch with the laid-out UI: images, buttons and text, in order.
void addUi(QuadBatch& batch, const std::vector<UiElement>& elements, const CanvasFrame& frame, const Resources& resources,
           const TextRenderer& text);

}  // namespace engine::sdl
