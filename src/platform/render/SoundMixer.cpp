/*
 * Plays clips as voices that step through shared sample vectors, with a looping music track
 * beneath them. Callers start voices with play and choose the track with setMusic; each mix call
 * then overwrites the buffer, adds voices and music, and advances their positions. Voices and
 * music point into clips_, so that map must not lose or change a clip while they play. Nothing
 * here locks, so calls from different threads need outside ordering.
 */
#include "platform/render/SoundMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/render/FontAtlas.h"
#include "platform/render/SoundClips.h"
#include "platform/render/SoundSynth.h"

namespace engine::render {
namespace {

// Per-sample steps of the music's envelopes: a change fades over half a second; ducking comes in
// over about 40 ms and lets go over about half a second, so the music swells back gently.
constexpr float kFadeStep = 1.0f / (0.5f * kSampleRate);
constexpr float kDuckIn = 1.0f / (0.04f * kSampleRate);
constexpr float kDuckOut = 1.0f / (0.5f * kSampleRate);

// Blends two neighbouring samples: position 2.25 gives three quarters of s[2] and one quarter of
// s[3]. The position must lie below the size; after the last sample the blend goes towards
// silence.
float sampleAt(const std::vector<float>& s, double position) {
    const auto i = static_cast<std::size_t>(position);
    const float t = static_cast<float>(position - static_cast<double>(i));
    const float a = s[i];
    const float b = i + 1 < s.size() ? s[i + 1] : 0.0f;
    return a + (b - a) * t;
}

}  // namespace

SoundMixer::SoundMixer() : SoundMixer(FontAtlas::cacheDirectory()) {}

// loadClips sets fromCache_ while clips_ is being initialised, so fromCache_ has to stay declared
// before clips_; otherwise its own initialiser would run later and reset it to false.
SoundMixer::SoundMixer(const std::string& cacheFolder) : clips_(loadClips(cacheFolder, &fromCache_)) {
    voices_.reserve(kMaxVoices);
}

bool SoundMixer::play(std::string_view clip, float pitch, float volume) {
    const auto it = clips_.find(clip);
    if (it == clips_.end() || it->second.empty()) return false;
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    // Clamping lets NaN through, and a NaN rate would spoil the position, so such a pitch becomes
    // 1 and such a volume 0.
    const float rate = std::isfinite(pitch) ? std::clamp(pitch, kMinPitch, kMaxPitch) : 1.0f;
    const float gain = std::isfinite(volume) ? std::clamp(volume, 0.0f, 2.0f) : 0.0f;
    voices_.push_back({&it->second, 0.0, rate, gain});
    return true;
}

bool SoundMixer::setMusic(std::string_view clip) {
    const auto it = clip.empty() ? clips_.end() : clips_.find(clip);
    const std::vector<float>* next = it == clips_.end() || it->second.empty() ? nullptr : &it->second;
    // Asking for the track already playing changes nothing, so it neither restarts nor fades.
    if (next == music_) return next || clip.empty();
    // There is one slot for outgoing music: a second change within the fade cuts off the older
    // track.
    if (music_) {
        fading_ = music_;
        fadingPosition_ = musicPosition_;
        fadingFade_ = musicFade_;
    }
    music_ = next;
    musicPosition_ = 0;
    musicFade_ = 0.0f;
    return next || clip.empty();
}

void SoundMixer::mixMusic(float* out, std::size_t count, std::size_t effects) {
    for (std::size_t i = 0; i < count; ++i) {
        duck_ = i < effects ? std::max(kDuckedShare, duck_ - kDuckIn) : std::min(1.0f, duck_ + kDuckOut);
        float sample = 0.0f;
        if (fading_) {
            fadingFade_ -= kFadeStep;
            if (fadingFade_ <= 0.0f) {
                fading_ = nullptr;
            } else {
                sample += fadingFade_ * (*fading_)[fadingPosition_];
                fadingPosition_ = (fadingPosition_ + 1) % fading_->size();
            }
        }
        if (music_) {
            musicFade_ = std::min(1.0f, musicFade_ + kFadeStep);
            sample += musicFade_ * (*music_)[musicPosition_];
            musicPosition_ = (musicPosition_ + 1) % music_->size();
        }
        musicGain_ = music_ ? kMusicLevel * duck_ * musicFade_ : 0.0f;
        out[i] += kMusicLevel * duck_ * sample;
    }
}

void SoundMixer::mix(float* out, std::size_t count) {
    std::fill(out, out + count, 0.0f);
    // The music ducks for as long as any effect still sounds in this buffer.
    std::size_t effects = 0;
    for (const Voice& v : voices_) {
        // Output samples left for this voice: 600 clip samples at rate 2 last 300.
        const double left = (static_cast<double>(v.samples->size()) - v.position) / v.rate;
        effects = std::max(effects, static_cast<std::size_t>(std::min(static_cast<double>(count), std::ceil(left))));
    }
    for (Voice& v : voices_) {
        const std::vector<float>& s = *v.samples;
        const double end = static_cast<double>(s.size());
        for (std::size_t i = 0; i < count && v.position < end; ++i) {
            out[i] += v.volume * sampleAt(s, v.position);
            v.position += v.rate;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.position >= static_cast<double>(v.samples->size()); }),
                  voices_.end());
    // The outgoing track needs mixing even when no new one follows.
    if (music_ || fading_)
        mixMusic(out, count, effects);
    else
        musicGain_ = 0.0f;
    // Several loud voices at once are bent softly under full scale instead of clipping.
    for (std::size_t i = 0; i < count; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace engine::render
