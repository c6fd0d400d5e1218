#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// Mixes playing clips into an output buffer. Holds the synthesized clips by name; a clip
// started again while playing starts a second voice, up to a limit (the oldest goes).
// One clip may loop underneath as music: it fades in and out when it changes, and it ducks
// while effects play, so the sounds of the game stay in front.
class SoundMixer {
public:
    static constexpr std::size_t kMaxVoices = 12;
    // Pitches outside this range are brought into it: far beyond, a clip is a click or a drone.
    static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.0f;
    // The music's level alone, and its share of that while effects play.
    static constexpr float kMusicLevel = 0.5f, kDuckedShare = 0.4f;

    // The clips are kept in the game's cache folder (the glyph atlas's), or in `cacheFolder`
    // (empty: none), and made again only when what is kept there is not of this synthesis.
    SoundMixer();
    explicit SoundMixer(const std::string& cacheFolder);
    // The clips were read back from the cache folder rather than synthesized.
    bool fromCache() const { return fromCache_; }

    // False for a clip name it doesn't know. `pitch` plays it faster and higher (2: an octave up).
    bool play(std::string_view clip, float pitch = 1.0f, float volume = 1.0f);
    // The looping music: a clip name, or empty for silence. False for a name it doesn't know
    // (the music then fades out).
    bool setMusic(std::string_view clip);
    // Adds the playing voices into `out` (mono samples) and drops finished ones.
    void mix(float* out, std::size_t count);
    std::size_t voiceCount() const { return voices_.size(); }
    // The music's gain on the last sample mixed, 0 when none plays.
    float musicGain() const { return musicGain_; }

private:
    struct Voice {
        const std::vector<float>* samples;
        double position;
        float rate;
        float volume;
    };
    void mixMusic(float* out, std::size_t count, std::size_t effectSamples);

    bool fromCache_ = false;
    std::map<std::string, std::vector<float>, std::less<>> clips_;
    std::vector<Voice> voices_;
    const std::vector<float>* music_ = nullptr;
    const std::vector<float>* fading_ = nullptr;  // the music before the last change, going out
    std::size_t musicPosition_ = 0, fadingPosition_ = 0;
    float musicFade_ = 0.0f, fadingFade_ = 0.0f;
    float musicGain_ = 0.0f, duck_ = 1.0f;
};

}  // namespace engine::render
