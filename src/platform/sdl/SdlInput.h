#pragma once

#include <SDL.h>

#include "platform/core/Input.h"

namespace engine::sdl {

// Feeds the engine's pointer from SDL events: the left mouse button and the first finger
// down. Positions are in window coordinates (the same units as SDL's mouse events);
// fingers arrive normalised and are scaled by the window size.
class SdlInput {
public:
    SdlInput(int windowWidth, int windowHeight);

    // Updates the input from one event; true when the event concerned the pointer or the
    // window size.
    bool apply(const SDL_Event& event, engine::Input& input);

    void setWindowSize(int width, int height, engine::Input& input);
    bool fingerDown() const { return finger_ >= 0; }

private:
    bool mouseButton(const SDL_MouseButtonEvent& e, engine::Input& input);
    bool mouseMotion(const SDL_MouseMotionEvent& e, engine::Input& input);
    bool fingerEvent(const SDL_TouchFingerEvent& e, engine::Input& input);

    float width_;
    float height_;
    SDL_FingerID finger_ = -1;  // the finger that owns the pointer, or -1
};

}  // namespace engine::sdl
