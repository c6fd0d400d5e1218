#include "platform/render/SoundMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/SoundSynth.h"

namespace engine::render {

SoundMixer::SoundMixer() {
    for (std::string_view name : kClipNames) clips_.emplace(std::string(name), synthesizeClip(name));
    voices_.reserve(kMaxVoices);
}

bool SoundMixer::play(std::string_view clip) {
    const auto it = clips_.find(clip);
    if (it == clips_.end()) return false;
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back({&it->second, 0});
    return true;
}

void SoundMixer::mix(float* out, std::size_t count) {
    std::fill(out, out + count, 0.0f);
    for (Voice& v : voices_) {
        const std::size_t n = std::min(count, v.samples->size() - v.position);
        for (std::size_t i = 0; i < n; ++i) out[i] += (*v.samples)[v.position + i];
        v.position += n;
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.position >= v.samples->size(); }),
                  voices_.end());
    // Several loud voices at once are bent softly under full scale instead of clipping.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace engine::render
