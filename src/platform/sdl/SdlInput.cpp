#include "platform/sdl/SdlInput.h"

namespace engine::sdl {

SdlInput::SdlInput(int windowWidth, int windowHeight)
    : width_(static_cast<float>(windowWidth)), height_(static_cast<float>(windowHeight)) {}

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
    case SDL_WINDOWEVENT:
        if (event.window.event != SDL_WINDOWEVENT_SIZE_CHANGED && event.window.event != SDL_WINDOWEVENT_RESIZED)
            return false;
        setWindowSize(event.window.data1, event.window.data2, input);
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
    if (e.type == SDL_FINGERDOWN && !fingerDown() && !input.pointerHeld) finger_ = e.fingerId;
    if (e.fingerId != finger_) return false;
    const float x = e.x * width_, y = e.y * height_;
    if (e.type == SDL_FINGERDOWN) {
        input.press(x, y);
    } else if (e.type == SDL_FINGERMOTION) {
        input.moveTo(x, y);
    } else {
        input.moveTo(x, y);
        input.release();
        finger_ = -1;
    }
    return true;
}

}  // namespace engine::sdl
