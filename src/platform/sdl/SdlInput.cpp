/*
 * Turns SDL events into calls on the engine's input. apply sorts events by type and hands them to
 * a handler, whose result says whether the event was used. Mouse and fingers share a single
 * pointer, and finger_ decides between them: while a finger owns it, the mouse and other fingers
 * are ignored. The stored window size scales finger positions, so it has to follow every resize.
 */
#include "platform/sdl/SdlInput.h"

namespace engine::sdl {

SdlInput::SdlInput(int windowWidth, int windowHeight)
    : width_(static_cast<float>(windowWidth)), height_(static_cast<float>(windowHeight)) {}

// Updates both the size used for scaling fingers and the one the engine sees; the constructor sets
// only the first.
void SdlInput::setWindowSize(int width, int height, engine::Input& input) {
    width_ = static_cast<float>(width);
    height_ = static_cast<float>(height);
    input.screenWidth = width_;
    input.screenHeight = height_;
}

bool SdlInput::apply(const SDL_Event& event, engine::Input& input) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return mouseButton(event.button, input);
        case SDL_MOUSEMOTION:
            return mouseMotion(event.motion, input);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            return fingerEvent(event.tfinger, input);
        case SDL_KEYDOWN:
            // Escape on a desktop, the back button of a phone; holding the key doesn't repeat it.
            if (event.key.repeat || (event.key.keysym.sym != SDLK_ESCAPE && event.key.keysym.sym != SDLK_AC_BACK))
                return false;
            input.pressBack();
            return true;
        case SDL_WINDOWEVENT:
            return windowEvent(event.window, input);
        default:
            return false;
    }
}

bool SdlInput::windowEvent(const SDL_WindowEvent& e, engine::Input& input) {
    switch (e.event) {
        // SDL can send both events for one resize; applying the same size twice changes nothing.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            setWindowSize(e.data1, e.data2, input);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            input.focused = false;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            input.focused = true;
            return true;
        default:
            return false;
    }
}

bool SdlInput::mouseButton(const SDL_MouseButtonEvent& e, engine::Input& input) {
    // SDL mirrors touches as mouse events; the finger path already took them.
    if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT || fingerDown()) return false;
    const auto x = static_cast<float>(e.x), y = static_cast<float>(e.y);
    if (e.type == SDL_MOUSEBUTTONDOWN) {
        input.press(x, y);
    } else {
        // Moves first, so the release happens where the button came up even if no motion event led
        // there.
        input.moveTo(x, y);
        input.release();
    }
    return true;
}

bool SdlInput::mouseMotion(const SDL_MouseMotionEvent& e, engine::Input& input) {
    if (e.which == SDL_TOUCH_MOUSEID || fingerDown()) return false;
    input.moveTo(static_cast<float>(e.x), static_cast<float>(e.y));
    return true;
}

bool SdlInput::fingerEvent(const SDL_TouchFingerEvent& e, engine::Input& input) {
    // A finger claims the pointer only when no other finger has it and the mouse isn't holding it.
    // A finger turned away here fails the next check for its whole touch.
    if (e.type == SDL_FINGERDOWN && !fingerDown() && !input.pointerHeld) finger_ = e.fingerId;
    if (e.fingerId != finger_) return false;
    // Normalised to window coordinates: 0.5 across a window 540 wide becomes 270.
    const float x = e.x * width_, y = e.y * height_;
    if (e.type == SDL_FINGERDOWN) {
        input.press(x, y);
    } else if (e.type == SDL_FINGERMOTION) {
        input.moveTo(x, y);
    } else {
        input.moveTo(x, y);
        input.release();
        // Frees the pointer for the mouse or a new touch; a finger already resting on the screen
        // doesn't take over.
        finger_ = -1;
    }
    return true;
}

}  // namespace engine::sdl
