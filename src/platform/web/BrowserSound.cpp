#include "platform/web/BrowserSound.h"

#include <algorithm>
#include <cmath>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/core/Log.h"
#include "platform/render/SoundSynth.h"

// Browsers let audio start only inside a touch, click or key press. Emscripten's own unlock
// listens once for a touch's start, which is not such a gesture on phones, and then stops
// listening; this one listens for the gestures that count until the audio runs, and holds the
// audio while the page is hidden.
// clang-format off
EM_JS(void, ringhop_sound_unlock, (), {
    function context() { return AL.currentCtx && AL.currentCtx.audioCtx; }
    function resume() {
        var ac = context();
        if (ac && ac.state != "running" && document.visibilityState == "visible") ac.resume().catch(function() {});
    }
    ["touchend", "pointerup", "mouseup", "click", "keydown"].forEach(function(type) {
        document.addEventListener(type, resume, true);
    });
    document.addEventListener("visibilitychange", function() {
        var ac = context();
        if (!ac) return;
        if (document.visibilityState == "hidden")
            ac.suspend().catch(function() {});
        else
            resume();
    });
});
// clang-format on

namespace engine::web {

BrowserSound::BrowserSound() : mixed_(kChunk), pcm_(kChunk) {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        Log::info("sound: the browser has no Web Audio, running silent");
        return;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        Log::info("sound: no audio context, running silent");
        if (context_) alcDestroyContext(context_);
        context_ = nullptr;
        alcCloseDevice(device_);
        device_ = nullptr;
        return;
    }
    alGenSources(1, &source_);
    alGenBuffers(kBuffers, buffers_.data());
    for (ALuint b : buffers_) queue(b);
    alSourcePlay(source_);
    ringhop_sound_unlock();
}

BrowserSound::~BrowserSound() {
    if (!context_) return;
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    alDeleteBuffers(kBuffers, buffers_.data());
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

void BrowserSound::play(std::string_view clip, float pitch, float volume) {
    if (context_) mixer_.play(clip, pitch, volume);
}

void BrowserSound::setMusic(const std::string& clip) {
    if (!context_ || clip == music_) return;
    music_ = clip;
    if (!mixer_.setMusic(clip)) Log::error("sound: no music clip '" + clip + "'");
}

float BrowserSound::recentPeak() const { return *std::max_element(peaks_.begin(), peaks_.end()); }

void BrowserSound::queue(ALuint buffer) {
    mixer_.mix(mixed_.data(), mixed_.size());
    float peak = 0.0f;
    for (float s : mixed_) peak = std::max(peak, std::abs(s));
    peaks_[nextPeak_] = peak;
    nextPeak_ = (nextPeak_ + 1) % peaks_.size();
    std::transform(mixed_.begin(), mixed_.end(), pcm_.begin(),
                   [](float s) { return static_cast<short>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); });
    alBufferData(buffer, AL_FORMAT_MONO16, pcm_.data(), static_cast<ALsizei>(pcm_.size() * sizeof(short)),
                 render::kSampleRate);
    alSourceQueueBuffers(source_, 1, &buffer);
}

void BrowserSound::pump() {
    if (!context_) return;
    ALint played = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &played);
    while (played-- > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source_, 1, &buffer);
        queue(buffer);
    }
    // A queue that ran dry (a hidden page, a long frame) stops its source; it starts again here.
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(source_);
}

}  // namespace engine::web
