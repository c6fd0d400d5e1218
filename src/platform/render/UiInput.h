#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/UiLayout.h"
#include "platform/render/UiPointer.h"
#include "platform/render/UiScroll.h"

namespace engine {
class Engine;
}

namespace engine::render {

// Presses the UI's buttons and drags its scroll views from the engine's pointer, once a frame
// (the engine's UI step). By default the UI is laid out only on frames where the pointer went
// down or came up, the only moments a press can begin or end, and on frames a scroll view is
// dragged or glides; a loop that draws the held button pushed in follows a held press every
// frame.
class UiInput {
public:
    // The screen the pointer's pixels belong to; without one, the engine's input screen size.
    void setScreen(const CanvasFrame& frame) { screen_ = frame; }
    void trackHeld(bool on) { trackHeld_ = on; }

    // Returns the button pressed in this frame, or null.
    const Button* step(Engine& engine);
    const GameObject* heldButton() const { return pointer_.heldButton(); }

private:
    UiPointer pointer_;
    UiScroll scroll_;
    std::vector<UiElement> elements_;
    std::optional<CanvasFrame> screen_;
    bool trackHeld_ = false;
};

// How the canvas lies on the screen the pointer's pixels belong to, as every loop lays it out:
// the one frame that taps by a bot or a script and the UI's answer to them must share.
CanvasFrame screenFrame(const Input& input);

// Something on screen that a finger can tap by its text: a button showing that text (or named so,
// for a button drawn without text), or a text label with it.
struct Tappable {
    const GameObject* object = nullptr;  // the button's object, or the label's
    const Button* button = nullptr;      // null for a label outside any button
    UiRect rect;                         // on the canvas
};

// Everything visible whose text, or button name, is exactly `text`; a label inside a button
// counts as that button, once.
std::vector<Tappable> findTappable(const std::vector<UiElement>& elements, std::string_view text);

// The text of every visible label on the canvases, in drawing order.
std::vector<std::string> visibleTexts(const std::vector<UiElement>& elements);

// Nothing that takes the pointer is drawn over the middle of what shows of it: a finger can
// reach it (a button under an open panel's backdrop can't be).
bool uncovered(const std::vector<UiElement>& elements, const Tappable& tappable);
// findTappable without what is covered.
std::vector<Tappable> findReachable(const std::vector<UiElement>& elements, std::string_view text);
// visibleTexts without what is covered, each text once.
std::vector<std::string> reachableTexts(const std::vector<UiElement>& elements);

}  // namespace engine::render
