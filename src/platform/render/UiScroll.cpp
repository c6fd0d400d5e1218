#include "platform/render/UiScroll.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"

namespace engine::render {
namespace {

// Below this speed, in canvas units per second, a glide has come to rest.
constexpr float kRestSpeed = 5.0f;
// How much of a new speed reading a drag takes, so one jittery frame doesn't fling the content.
constexpr float kSpeedBlend = 0.6f;

// The topmost scroll view whose visible rectangle holds the point.
const ScrollView* viewAt(const std::vector<UiElement>& elements, glm::vec2 point) {
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (it->scrollView && it->visibleRect().contains(point)) return it->scrollView;
    return nullptr;
}

}  // namespace

ScrollView* UiScroll::heldView() const {
    const auto object = view_.lock();
    if (!object || object->destroyRequested() || !object->activeInHierarchy()) return nullptr;
    return object->getComponent<ScrollView>();
}

bool UiScroll::update(const Input& input, const CanvasFrame& frame, const std::vector<UiElement>& elements, float dt) {
    const glm::vec2 point = frame.toCanvas({input.pointerX, input.pointerY});
    if (input.pointerDown) {
        // A new press stops any glide, as a finger on a moving list does.
        if (ScrollView* gliding = heldView()) gliding->velocity = 0.0f;
        view_.reset();
        pressed_ = dragging_ = false;
        if (const ScrollView* view = viewAt(elements, point)) {
            view_ = view->gameObject().weak_from_this();
            pressed_ = true;
            start_ = point;
            lastY_ = point.y;
            startScroll_ = view->scroll();
        }
    }
    ScrollView* view = heldView();
    if (!view) {
        view_.reset();
        pressed_ = dragging_ = false;
        return false;
    }

    if (pressed_) {
        bool began = false;
        if (!dragging_ && std::abs(point.y - start_.y) > kDragSlop) {
            // The drag takes over from here, so the content doesn't jump by the slop.
            dragging_ = true;
            began = true;
            start_ = point;
            startScroll_ = view->scroll();
            lastY_ = point.y;
        }
        if (dragging_) {
            // Canvas y grows upwards: a finger moving up pulls the content up, scrolling on.
            view->scrollTo(startScroll_ + (point.y - start_.y));
            // A finger lifting where it last was tells nothing of its speed.
            const bool lifted = !input.pointerHeld && point.y == lastY_;
            if (dt > 0.0f && !lifted) {
                const float speed = (point.y - lastY_) / dt;
                view->velocity = began ? 0.0f : view->velocity + kSpeedBlend * (speed - view->velocity);
            }
            lastY_ = point.y;
        }
        if (!input.pointerHeld) {
            pressed_ = false;
            if (!dragging_) {
                view->velocity = 0.0f;
                view_.reset();
            }
        }
        return began;
    }

    // Gliding; an end of the content stops it dead.
    const float target = view->scroll() + view->velocity * dt;
    const float reached = view->scrollTo(target);
    view->velocity *= std::pow(view->decelerationRate, dt);
    if (reached != target) view->velocity = 0.0f;
    if (std::abs(view->velocity) < kRestSpeed) {
        view->velocity = 0.0f;
        view_.reset();
    }
    return false;
}

}  // namespace engine::render
