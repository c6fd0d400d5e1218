/*
 * Pairs a pointer press with its release: each update hit-tests first, remembers the pressed
 * button's object weakly, and on release calls Button::press only if that same object is still
 * under the pointer, active and not being destroyed.
 */
#include "platform/render/UiPointer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"

namespace engine::render {

const Button* UiPointer::update(const Input& input, const CanvasFrame& frame, const std::vector<UiElement>& elements) {
    const Button* under = buttonAt(elements, frame.toCanvas({input.pointerX, input.pointerY}));
    const GameObject* underObject = under ? &under->gameObject() : nullptr;
    if (input.pointerDown) {
        pressed_.reset();
        if (under && under->interactable) pressed_ = underObject->weak_from_this();
    }
    const auto pressed = pressed_.lock();
    over_ = pressed && pressed.get() == underObject;
    if (!input.pointerUp && input.pointerHeld) return nullptr;

    pressed_.reset();
    // over_ is true only with a live pressed object, so the checks below may dereference it.
    const bool released = input.pointerUp && over_;
    over_ = false;
    if (!released || pressed->destroyRequested() || !pressed->activeInHierarchy()) return nullptr;
    Button* button = pressed->getComponent<Button>();
    return button && button->press() ? button : nullptr;
}

const GameObject* UiPointer::heldButton() const {
    const auto pressed = pressed_.lock();
    return over_ ? pressed.get() : nullptr;
}

}  // namespace engine::render
