#pragma once

#include <string_view>

#include <SDL.h>

#include "platform/render/SoundMixer.h"

namespace engine::sdl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

// The audio device. Without one (no sound card, no audio server) every call is a quiet
// no-op and the game runs silent.
class Sound {
public:
    Sound();
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    void play(std::string_view clip);
    bool open() const { return device_ != 0; }

private:
    static void callback(void* self, Uint8* stream, int bytes);

    SoundMixer mixer_;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace engine::sdl
