/*
 * Feeds the engine's pointer to scroll views and buttons, and finds which texts of a laid-out UI
 * can be tapped. UiInput::step collects the elements once and hands the same list to the scroll
 * step and then to the pointer step. The free functions work on a list the caller has collected:
 * findTappable matches by text, uncovered tests what lies on top, and the reachable variants
 * combine the two.
 */
#include "platform/render/UiInput.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace engine::render {

CanvasFrame screenFrame(const Input& input) { return CanvasFrame::forScreen(input.screenWidth, input.screenHeight); }

const Button* UiInput::step(Engine& engine) {
    const Input& in = engine.input();
    const bool follow = (trackHeld_ || scroll_.tracking()) && in.pointerHeld;
    if (!in.pointerDown && !in.pointerUp && !follow && !scroll_.gliding()) return nullptr;
    const CanvasFrame frame = screen_ ? *screen_ : screenFrame(in);
    // No held button is passed, so presses are tested against its full size, not the pushed-in
    // one.
    collectUi(engine, frame, nullptr, elements_);
    // The UI moves in real time: a paused game still scrolls.
    if (scroll_.update(in, frame, elements_, engine.unscaledDeltaTime())) pointer_.cancel();
    // Comes after the scroll step, so a cancel in this frame takes effect before a press can be
    // reported.
    return pointer_.update(in, frame, elements_);
}

namespace {

// The rectangle the button's own object takes, from the element drawn for it.
UiRect rectOf(const std::vector<UiElement>& elements, const GameObject* object, const UiRect& fallback) {
    // A button scrolled out of its view has no element of its own, though its label may still
    // show; the fallback then stands in.
    for (const UiElement& e : elements)
        if (e.object == object) return e.visibleRect();
    return fallback;
}

}  // namespace

std::vector<Tappable> findTappable(const std::vector<UiElement>& elements, std::string_view text) {
    std::vector<Tappable> found;
    auto add = [&](const UiElement& e) {
        // Matches are keyed by the button's object, so a button whose name and label both match is
        // added once.
        const GameObject* object = e.button ? &e.button->gameObject() : e.object;
        const bool seen =
            std::any_of(found.begin(), found.end(), [&](const Tappable& t) { return t.object == object; });
        if (!seen)
            found.push_back({object, e.button, e.button ? rectOf(elements, object, e.visibleRect()) : e.visibleRect()});
    };
    for (const UiElement& e : elements) {
        // Children carry the button they lie in, so the name is matched on the button's own
        // element only.
        const bool named = e.button && e.object == &e.button->gameObject() && e.button->name == text;
        const bool labelled = e.label && e.label->text == text && e.label->color.a > 0.01f;
        if (named || labelled) add(e);
    }
    return found;
}

std::vector<std::string> visibleTexts(const std::vector<UiElement>& elements) {
    std::vector<std::string> texts;
    for (const UiElement& e : elements)
        if (e.label && !e.label->text.empty() && e.label->color.a > 0.01f) texts.push_back(e.label->text);
    return texts;
}

bool uncovered(const std::vector<UiElement>& elements, const Tappable& t) {
    const glm::vec2 middle = t.rect.min + t.rect.size * 0.5f;
    const int top = topmostAt(elements, middle);
    // Nothing takes the pointer here, as with a bare label on an empty canvas.
    if (top < 0) return true;
    const GameObject* over = elements[static_cast<std::size_t>(top)].object;
    if (over == t.object || over->isChildOf(*t.object)) return true;
    // Whatever takes the pointer there is drawn under it.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i].object == t.object) return static_cast<int>(i) > top;
    return true;
}

std::vector<Tappable> findReachable(const std::vector<UiElement>& elements, std::string_view text) {
    std::vector<Tappable> found = findTappable(elements, text);
    std::erase_if(found, [&](const Tappable& t) { return !uncovered(elements, t); });
    return found;
}

// A text shown in two places counts if either can be reached.
std::vector<std::string> reachableTexts(const std::vector<UiElement>& elements) {
    std::vector<std::string> texts;
    for (const std::string& t : visibleTexts(elements))
        if (std::find(texts.begin(), texts.end(), t) == texts.end() && !findReachable(elements, t).empty())
            texts.push_back(t);
    return texts;
}

}  // namespace engine::render
