#pragma once

#include <SDL.h>

#include "platform/core/Input.h"

namespace engine::sdl {

// Feeds the engine's input from SDL events: the pointer from the left mouse button and the
// first finger down, the back key from Escape (or a phone's back button), and the window's
// focus (lost when it goes to the background or is minimised). Positions are in window
// coordinates (the same units as SDL's mouse events); fingers arrive normalised and are scaled
// by the window size.
class SdlInput {
public:
    SdlInput(int windowWidth, int windowHeight);

    // Updates the input from one event; true when the event concerned the pointer, the back
    // key, the window's size or its focus.
    bool apply(const SDL_Event& event, engine::Input& input);

    void setWindowSize(int width, int height, engine::Input& input);
    bool fingerDown() const { return finger_ >= 0; }

private:
    bool windowEvent(const SDL_WindowEvent& e, engine::Input& input);
    bool mouseButton(const SDL_MouseButtonEvent& e, engine::Input& input);
    bool mouseMotion(const SDL_MouseMotionEvent& e, engine::Input& input);
    bool fingerEvent(const SDL_TouchFingerEvent& e, engine::Input& input);

    float width_;
    float height_;
    SDL_FingerID finger_ = -1;  // the finger that owns the pointer, or -1
};

}  // namespace engine::sdl
