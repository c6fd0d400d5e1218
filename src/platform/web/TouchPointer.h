#pragma once

#include "platform/core/Input.h"

namespace engine::web {

// Which of the browser's touches and mouse presses is the game's one pointer. The first finger
// down while nothing holds the pointer owns it until it lifts (or the browser cancels it); other
// fingers are ignored, and so is the mouse while a finger is down. Positions come in CSS pixels
// from the canvas's top-left corner and go to the input in device pixels, the canvas's own.
class TouchPointer {
public:
    static constexpr int kMouse = -1;

    struct Touch {
        long id;
        float x;  // CSS pixels from the canvas's left edge
        float y;  // and from its top edge
    };

    void setPixelRatio(float ratio) { ratio_ = ratio > 0 ? ratio : 1.0f; }
    float pixelRatio() const { return ratio_; }

    // The touches whose state changed in one browser event.
    void touchesStarted(const Touch* touches, int count, Input& input);
    void touchesMoved(const Touch* touches, int count, Input& input);
    // An ended or cancelled touch: the pointer lets go where the finger last was.
    void touchesEnded(const Touch* touches, int count, Input& input);

    // The primary (left) button only.
    void mouseDown(float x, float y, Input& input);
    void mouseMoved(float x, float y, Input& input);
    void mouseUp(float x, float y, Input& input);

    // The page went to the background: whatever held the pointer lets go.
    void letGo(Input& input);

    bool fingerDown() const { return owner_ != kNone && owner_ != kMouse; }

private:
    static constexpr long kNone = -2;

    const Touch* owned(const Touch* touches, int count) const;

    float ratio_ = 1.0f;
    long owner_ = kNone;  // the touch id that holds the pointer, kMouse, or kNone
};

}  // namespace engine::web
