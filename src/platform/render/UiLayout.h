#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Ui.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace engine::render {

// A rectangle on the canvas, in canvas units from the bottom-left corner.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 max() const { return min + size; }
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
    bool empty() const { return !(size.x > 0.0f) || !(size.y > 0.0f); }
    // The part both rectangles cover (empty when they don't meet).
    UiRect intersect(const UiRect& other) const;
};

// How the 1080 x 1920 reference canvas sits on a screen: scaled by the smaller of the two
// factors, so the whole reference fits; the canvas then reaches the screen edges on the
// longer side (its extent in canvas units is at least the reference size).
struct CanvasFrame {
    glm::vec2 screen{kCanvasWidth, kCanvasHeight};  // screen size in pixels
    float scale = 1.0f;                             // pixels per canvas unit
    glm::vec2 extent{kCanvasWidth, kCanvasHeight};  // the screen in canvas units
    // Laid out in the landscape arrangement: rectangles with a wide placement take it.
    bool wide = false;

    static CanvasFrame fit(float screenWidth, float screenHeight);
    // How the game lays its canvas on a screen: the reference fit on a portrait screen; on a
    // landscape one, the reference turned on its side (kLandscapeWidth x kLandscapeHeight) fits,
    // in the landscape arrangement. A phone held either way then shows the UI at one size, so
    // what is readable and a fingertip wide upright stays so sideways. A panel of the whole
    // portrait reference size without a wide placement is shrunk there to fit (see collectUi).
    static CanvasFrame forScreen(float screenWidth, float screenHeight);
    static constexpr float kLandscapeWidth = kCanvasHeight;
    static constexpr float kLandscapeHeight = kCanvasWidth;
    // A point in screen pixels from the top-left to canvas units from the bottom-left.
    glm::vec2 toCanvas(glm::vec2 screenPoint) const;
    // A canvas rectangle in screen pixels from the top-left: (left, top, width, height).
    glm::vec4 toScreen(const UiRect& r) const;
    UiRect whole() const { return {{0.0f, 0.0f}, extent}; }
};

// The rectangle a RectTransform takes inside its parent's rectangle (before any scaling), in
// the portrait arrangement or, when `wide` and it has one, in its wide placement.
UiRect placeRect(const RectTransform& rt, const UiRect& parent, bool wide = false);

// One drawable piece of the UI, in drawing order.
struct UiElement {
    const GameObject* object = nullptr;
    UiRect rect;         // on the canvas, scaled
    float scale = 1.0f;  // the accumulated object scale (text sizes follow it)
    const Image* image = nullptr;
    const TextLabel* label = nullptr;
    const Button* button = nullptr;          // the nearest button at or above this element
    const ScrollView* scrollView = nullptr;  // when this element is a scroll view
    bool held = false;                       // inside the button that is being held down
    // Inside a scroll view: only the part of the element within `clip` is drawn or pressable.
    bool clipped = false;
    UiRect clip;

    // What of the element shows: its rectangle, cut to the clip.
    UiRect visibleRect() const { return clipped ? rect.intersect(clip) : rect; }
};

// The strip at the bottom of the screen that active canvases reserve (the tallest), in canvas
// units; canvases that neither reserve it nor cover the whole screen are laid out above it.
float reservedBottom(const Engine& engine);

// Walks every active canvas (lowest order first) depth-first and lists what it draws, and the
// scroll views. What a scroll view cuts away entirely is left out.
// `heldButton` is drawn pressed: a little smaller, and darker.
std::vector<UiElement> collectUi(const Engine& engine, const CanvasFrame& frame,
                                 const GameObject* heldButton = nullptr);
void collectUi(const Engine& engine, const CanvasFrame& frame, const GameObject* heldButton,
               std::vector<UiElement>& out);

// The button that a pointer at this canvas point reaches: the topmost image or button under
// it takes the pointer, and passes it to the button it belongs to. Null when nothing
// pressable is there (or an image without a button is in the way).
const Button* buttonAt(const std::vector<UiElement>& elements, glm::vec2 canvasPoint);
// The index of the topmost element that takes the pointer at the point (a solid image or a
// button's own rectangle), or -1.
int topmostAt(const std::vector<UiElement>& elements, glm::vec2 canvasPoint);

// True when the object has no canvas above it (its text labels are drawn in the 3D scene).
bool outsideCanvas(const GameObject& object);

}  // namespace engine::render
