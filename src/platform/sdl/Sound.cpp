#include "platform/sdl/Sound.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Log.h"
#include "platform/render/SoundSynth.h"

namespace engine::sdl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
namespace {

// Opening audio on a machine with neither sound hardware nor a sound server makes the
// system's audio library print errors of its own; such machines are simply skipped.
bool audioMayExist() {
    if (std::getenv("SDL_AUDIODRIVER") || std::getenv("PULSE_SERVER")) return true;
    std::error_code ignored;
    if (std::filesystem::exists("/dev/snd", ignored)) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return false;
    const std::filesystem::path dir(runtime);
    return std::filesystem::exists(dir / "pulse" / "native", ignored) ||
           std::filesystem::exists(dir / "pipewire-0", ignored);
}

}  // namespace

Sound::Sound() {
    if (!audioMayExist()) {
        Log::info("sound: no sound device or server found, running silent");
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::info(std::string("sound: no audio (") + SDL_GetError() + "), running silent");
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;  // about 12 ms: short enough that a bounce sounds on its frame
    want.callback = &Sound::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
        Log::info(std::string("sound: no audio device (") + SDL_GetError() + "), running silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(device_, 0);
}

Sound::~Sound() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Sound::play(std::string_view clip, float pitch, float volume) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    mixer_.play(clip, pitch, volume);
    SDL_UnlockAudioDevice(device_);
}

void Sound::setMusic(const std::string& clip) {
    if (device_ == 0 || clip == music_) return;
    music_ = clip;
    SDL_LockAudioDevice(device_);
    if (!mixer_.setMusic(clip)) Log::error("sound: no music clip '" + clip + "'");
    SDL_UnlockAudioDevice(device_);
}

void Sound::callback(void* self, Uint8* stream, int bytes) {
    auto* sound = static_cast<Sound*>(self);
    sound->mixer_.mix(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
}

}  // namespace engine::sdl
