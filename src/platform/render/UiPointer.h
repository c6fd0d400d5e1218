#pragma once

#include <memory>
#include <vector>

#include "platform/render/UiLayout.h"

namespace engine {
struct Input;
}

namespace engine::render {

// Turns pointer presses into button presses: a button is pressed when the pointer goes down
// on it and comes up still on it (the release calls Button::press). While held there it
// reports the button so the renderer can draw it pushed in.
class UiPointer {
public:
    // Reads this frame's pointer flags; `elements` is the UI as last laid out on `frame`.
    // Returns the button pressed in this frame, or null.
    const Button* update(const Input& input, const CanvasFrame& frame, const std::vector<UiElement>& elements);

    // The object of the button being held with the pointer still on it, or null.
    const GameObject* heldButton() const;
    // Forgets the press in progress: its release presses nothing (a drag took it over).
    void cancel() {
        pressed_.reset();
        over_ = false;
    }

private:
    std::weak_ptr<const GameObject> pressed_;
    bool over_ = false;
};

}  // namespace engine::render
