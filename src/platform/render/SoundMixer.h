#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

// Mixes playing clips into an output buffer. Holds the synthesized clips by name; a clip
// started again while playing starts a second voice, up to a limit (the oldest goes).
class SoundMixer {
public:
    static constexpr std::size_t kMaxVoices = 12;

    SoundMixer();

    // False for a clip name it doesn't know.
    bool play(std::string_view clip);
    // Adds the playing voices into `out` (mono samples) and drops finished ones.
    void mix(float* out, std::size_t count);
    std::size_t voiceCount() const { return voices_.size(); }

private:
    struct Voice {
        const std::vector<float>* samples;
        std::size_t position;
    };
    std::map<std::string, std::vector<float>, std::less<>> clips_;
    std::vector<Voice> voices_;
};

}  // namespace engine::render
