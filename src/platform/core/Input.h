#pragma once

namespace engine {

// The primary pointer (mouse button 0 or the first touch) as the game sees it this frame, the
// back key (Escape on a desktop, the back button of a phone) and whether the window has the
// player's attention. A backend, a test or a bot fills it before each frame; the engine clears
// the went-down flags after the frame.
struct Input {
    bool pointerDown = false;  // went down in this frame
    bool pointerUp = false;    // was released in this frame
    bool pointerHeld = false;
    float pointerX = 0.0f;  // pixels from the left edge
    float pointerY = 0.0f;  // pixels from the top edge
    // Where the pointer went down, kept until the next press: a frame may bring the touch-down
    // and some of the motion after it, and a drag is measured from the touch-down.
    float pressX = 0.0f;
    float pressY = 0.0f;
    float screenWidth = 1080.0f;
    float screenHeight = 1920.0f;
    bool backPressed = false;  // the back key went down in this frame
    // False while the window is in the background or minimised: the game holds a run then.
    bool focused = true;

    void press(float x, float y = 0.0f) {
        pointerDown = !pointerHeld;
        if (pointerDown) {
            pressX = x;
            pressY = y;
        }
        pointerHeld = true;
        pointerX = x;
        pointerY = y;
    }
    void moveTo(float x, float y = 0.0f) {
        pointerX = x;
        pointerY = y;
    }
    void release() {
        pointerUp = pointerHeld;
        pointerHeld = false;
    }
    void pressBack() { backPressed = true; }
    void endFrame() {
        pointerDown = false;
        pointerUp = false;
        backPressed = false;
    }
};

}  // namespace engine
