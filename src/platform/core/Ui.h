#pragma once

#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

// The UI is laid out on a reference canvas of 1080 x 1920, scaled to the window.
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;

// Marks the root of a UI tree.
class Canvas : public Component {
public:
    bool ticks() const override { return false; }
    int order = 0;
    // A strip of this height (canvas units) at the bottom of the screen that this canvas draws
    // in and the other canvases leave free, as a banner's does. The tallest active one counts.
    float reserveBottom = 0.0f;
    // Laid out over the whole screen, any reserved strip included: a full-screen overlay.
    bool wholeScreen = false;
};

// A rectangle placed in its parent rectangle (or the canvas): the anchor is a point of the
// parent in 0..1 from its bottom-left, the pivot a point of this rectangle, and the anchored
// position the offset between the two in canvas units.
class RectTransform : public Component {
public:
    bool ticks() const override { return false; }
    glm::vec2 anchor{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 size{100.0f, 100.0f};

    // Where the rectangle goes on a landscape screen, for a screen arranged differently there
    // (side by side rather than stacked). The scale multiplies the object's own, text included.
    struct Placement {
        glm::vec2 anchor{0.5f, 0.5f};
        glm::vec2 pivot{0.5f, 0.5f};
        glm::vec2 anchoredPosition{0.0f};
        glm::vec2 size{100.0f, 100.0f};
        float scale = 1.0f;
    };
    std::optional<Placement> wide;

    void setSize(float width, float height) { size = {width, height}; }
};

enum class FillMethod { None, Vertical, Horizontal, Radial };

class Image : public Component {
public:
    bool ticks() const override { return false; }
    Color color;
    std::string sprite;  // empty: a plain rectangle (rounded when cornerRadius > 0)
    float fillAmount = 1.0f;
    FillMethod fill = FillMethod::None;
    float cornerRadius = 0.0f;
};

// Calls its action on a press (the backend calls press() on a release inside the rectangle).
class Button : public Component {
public:
    bool ticks() const override { return false; }
    bool interactable = true;
    std::function<void()> onClick;
    // What scripts and the bot tap a button by when it shows no text of its own.
    std::string name;
    int pressCount = 0;

    // True when the action ran.
    bool press() {
        if (!interactable || !enabled) return false;
        ++pressCount;
        if (onClick) onClick();
        return true;
    }
};

// A window onto content taller than itself. Only the part of the content inside the view's
// rectangle is drawn or answers the pointer. A drag that starts in the view moves the content,
// which glides on after the finger lets go and slows to a stop; a press that turned into such a
// drag presses no button. The content hangs from the view's top edge (anchored and pivoted at
// the top): its anchored y is how far it is scrolled, from 0 to its height less the view's.
class ScrollView : public Component {
public:
    bool ticks() const override { return false; }
    Ref<RectTransform> content;
    // The share of its speed the gliding content keeps after one second.
    float decelerationRate = 0.135f;
    // Canvas units per second; set by a drag, spent by the glide.
    float velocity = 0.0f;

    // The furthest the content can be scrolled: its height less the view's, never below 0.
    float maxScroll() const {
        const auto* view = gameObject().getComponent<RectTransform>();
        const RectTransform* c = content.get();
        if (!view || !c) return 0.0f;
        return c->size.y > view->size.y ? c->size.y - view->size.y : 0.0f;
    }
    float scroll() const { return content ? content->anchoredPosition.y : 0.0f; }
    // Scrolls to y, kept between 0 and maxScroll(); returns where it went.
    float scrollTo(float y) {
        RectTransform* c = content.get();
        if (!c) return 0.0f;
        const float top = maxScroll();
        c->anchoredPosition.y = y < 0.0f ? 0.0f : (y > top ? top : y);
        return c->anchoredPosition.y;
    }
};

enum class TextAlign { Left, Center, Right };

// A text label, on the canvas (with a RectTransform) or in the 3D scene (without one).
class TextLabel : public Component {
public:
    bool ticks() const override { return false; }
    TextLabel() = default;
    explicit TextLabel(std::string t) : text(std::move(t)) {}

    std::string text;
    Color color;
    float fontSize = 60.0f;  // canvas units; world units / 100 in the scene
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

}  // namespace engine
