#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/SoundMixer.h"

namespace engine::web {

// The page's sound: the mixer's output streamed to Web Audio through Emscripten's OpenAL, a
// few short buffers kept queued ahead and refilled each frame. Browsers hold audio back until
// the player first touches or clicks the page; it starts then, pauses while the page is hidden,
// and without Web Audio the game runs silent.
class BrowserSound {
public:
    BrowserSound();
    ~BrowserSound();
    BrowserSound(const BrowserSound&) = delete;
    BrowserSound& operator=(const BrowserSound&) = delete;

    // `pitch` plays the clip faster and higher (2: an octave up), `volume` scales it.
    void play(std::string_view clip, float pitch = 1.0f, float volume = 1.0f);
    // The looping music by clip name, empty for none; cheap to call every frame.
    void setMusic(const std::string& clip);
    // Once a frame: mixes what the queue has played out and queues it again.
    void pump();
    bool open() const { return context_ != nullptr; }
    // The loudest sample sent to the speakers in the last kRecentChunks chunks (a third of a
    // second); 0 while silent, and before the browser lets audio start.
    float recentPeak() const;
    // The effects sounding and the music's gain, as of the last sample mixed.
    int effectsPlaying() const { return static_cast<int>(mixer_.voiceCount()); }
    float musicGain() const { return mixer_.musicGain(); }

private:
    // 512 samples are 12 ms; six of them ride out a frame that comes late.
    static constexpr int kBuffers = 6;
    static constexpr std::size_t kChunk = 512;
    static constexpr std::size_t kRecentChunks = 28;

    void queue(ALuint buffer);

    render::SoundMixer mixer_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    ALuint source_ = 0;
    std::array<ALuint, kBuffers> buffers_{};
    std::vector<float> mixed_;
    std::vector<short> pcm_;
    std::string music_;
    std::array<float, kRecentChunks> peaks_{};
    std::size_t nextPeak_ = 0;
};

}  // namespace engine::web
