#pragma once

#include <string>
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

    void play(std::string_view clip, float pitch = 1.0f, float volume = 1.0f);
    // The looping music by clip name, empty for none; cheap to call every frame.
    void setMusic(const std::string& clip);
    bool open() const { return device_ != 0; }

private:
    static void callback(void* self, Uint8* stream, int bytes);

    SoundMixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    std::string music_;
};

}  // namespace engine::sdl
