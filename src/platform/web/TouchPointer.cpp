/*
 * Turns the browser's touch and mouse events into press, move and release calls on one Input.
 * owner_ decides who may act: a press is taken only while it is kNone, a release only from the
 * owner, and the release sets it back to kNone.
 */
#include "platform/web/TouchPointer.h"

namespace engine::web {

const TouchPointer::Touch* TouchPointer::owned(const Touch* touches, int count) const {
    for (int i = 0; i < count; ++i)
        if (touches[i].id == owner_) return &touches[i];
    return nullptr;
}

void TouchPointer::touchesStarted(const Touch* touches, int count, Input& input) {
    if (owner_ != kNone || count <= 0) return;
    // Of several fingers in one event the first takes the pointer.
    owner_ = touches[0].id;
    input.press(touches[0].x * ratio_, touches[0].y * ratio_);
}

void TouchPointer::touchesMoved(const Touch* touches, int count, Input& input) {
    if (const Touch* t = owned(touches, count)) input.moveTo(t->x * ratio_, t->y * ratio_);
}

void TouchPointer::touchesEnded(const Touch* touches, int count, Input& input) {
    const Touch* t = owned(touches, count);
    if (!t) return;
    // Moved first, so the release happens where the finger lifted: at a ratio of 2, (10, 20)
    // becomes (20, 40).
    input.moveTo(t->x * ratio_, t->y * ratio_);
    input.release();
    owner_ = kNone;
}

void TouchPointer::mouseDown(float x, float y, Input& input) {
    if (owner_ != kNone) return;
    owner_ = kMouse;
    input.press(x * ratio_, y * ratio_);
}

void TouchPointer::mouseMoved(float x, float y, Input& input) {
    // A mouse that merely hovers moves the pointer too, as on the desktop.
    if (owner_ == kMouse || owner_ == kNone) input.moveTo(x * ratio_, y * ratio_);
}

void TouchPointer::mouseUp(float x, float y, Input& input) {
    if (owner_ != kMouse) return;
    input.moveTo(x * ratio_, y * ratio_);
    input.release();
    owner_ = kNone;
}

void TouchPointer::letGo(Input& input) {
    if (owner_ == kNone) return;
    input.release();
    owner_ = kNone;
}

}  // namespace engine::web
