#pragma once

#include <memory>
#include <vector>

#include "platform/render/UiLayout.h"

namespace engine {
struct Input;
}

namespace engine::render {

// Drags and glides the scroll views. A press inside a view is a tap until the finger has moved
// past a small slop; from then on it is a drag that moves the content with the finger, and the
// press no longer counts for a button. On release the content glides on at the finger's last
// speed and slows by the view's deceleration rate, stopping at either end.
class UiScroll {
public:
    // Finger travel, in canvas units, before a press becomes a drag.
    static constexpr float kDragSlop = 24.0f;

    // Reads this frame's pointer; `elements` is the UI as last laid out on `frame`; dt the frame
    // time. Returns true when the press in progress has turned into a drag in this frame, so the
    // caller drops it as a tap.
    bool update(const Input& input, const CanvasFrame& frame, const std::vector<UiElement>& elements, float dt);

    // A press is on a scroll view: the pointer must be followed every frame it is held.
    bool tracking() const { return !view_.expired() && pressed_; }
    // A view is still gliding after a drag.
    bool gliding() const { return !view_.expired() && !pressed_; }

private:
    ScrollView* heldView() const;

    std::weak_ptr<const GameObject> view_;
    bool pressed_ = false;
    bool dragging_ = false;
    glm::vec2 start_{0.0f};  // where the press went down, in canvas units
    float startScroll_ = 0.0f;
    float lastY_ = 0.0f;
};

}  // namespace engine::render
