#pragma once

namespace engine {

// The primary pointer (mouse button 0 or the first touch) as the game sees it this frame.
// A backend, a test or a bot fills it before each frame; the engine clears `pointerDown`
// after the frame.
struct Input {
    bool pointerDown = false;  // went down in this frame
    bool pointerUp = false;    // was released in this frame
    bool pointerHeld = false;
    float pointerX = 0.0f;  // pixels from the left edge
    float pointerY = 0.0f;  // pixels from the top edge
    float screenWidth = 1080.0f;
    float screenHeight = 1920.0f;

    void press(float x, float y = 0.0f) {
        pointerDown = !pointerHeld;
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
    void endFrame() {
        pointerDown = false;
        pointerUp = false;
    }
};

}  // namespace engine
