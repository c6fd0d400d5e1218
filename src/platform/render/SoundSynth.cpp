#include "platform/render/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine::render {
namespace {

constexpr float kTwoPi = 6.28318530718f;

struct Tone {
    float start;      // seconds
    float length;     // seconds
    float frequency;  // Hz at the start
    float glide;      // frequency factor reached at the end
    float volume;
    float decay;      // exponential decay rate per second
};

std::vector<float> silence(float seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kSampleRate), 0.0f); }

// A soft bell-like tone: a sine with a quieter octave, a 4 ms attack and exponential decay.
void addTone(std::vector<float>& out, const Tone& t) {
    const auto first = static_cast<std::size_t>(t.start * kSampleRate);
    const auto count = static_cast<std::size_t>(t.length * kSampleRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const float time = static_cast<float>(i) / kSampleRate;
        const float f = t.frequency * std::pow(t.glide, time / t.length);
        phase += static_cast<double>(f) / kSampleRate;
        const float attack = std::min(1.0f, time / 0.004f);
        const float release = std::min(1.0f, (t.length - time) / 0.01f);
        const float env = attack * release * std::exp(-t.decay * time);
        const auto p = static_cast<float>(phase * kTwoPi);
        out[first + i] += t.volume * env * (std::sin(p) + 0.25f * std::sin(2.0f * p));
    }
}

void addNoise(std::vector<float>& out, float start, float length, float volume, float decay) {
    std::uint32_t state = 0x9e3779b9u;
    float low = 0.0f;
    const auto first = static_cast<std::size_t>(start * kSampleRate);
    for (std::size_t i = 0; i < static_cast<std::size_t>(length * kSampleRate) && first + i < out.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const float white = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        low += 0.15f * (white - low);  // a gentle low-pass takes the hiss off
        const float time = static_cast<float>(i) / kSampleRate;
        out[first + i] += volume * low * std::exp(-decay * time) * std::min(1.0f, time / 0.003f);
    }
}

// Keeps the peak just under full scale so clips never clip when played alone.
std::vector<float> normalised(std::vector<float> clip, float peak) {
    float top = 0.0f;
    for (float s : clip) top = std::max(top, std::abs(s));
    if (top > 0.0f)
        for (float& s : clip) s *= peak / top;
    return clip;
}

std::vector<float> bounce() {
    auto out = silence(0.18f);
    addTone(out, {0.0f, 0.18f, 300.0f, 0.55f, 0.9f, 22.0f});
    addNoise(out, 0.0f, 0.04f, 0.25f, 80.0f);
    return normalised(out, 0.6f);
}

std::vector<float> coin() {
    auto out = silence(0.32f);
    addTone(out, {0.0f, 0.08f, 987.8f, 1.0f, 0.7f, 10.0f});
    addTone(out, {0.07f, 0.25f, 1318.5f, 1.0f, 0.8f, 12.0f});
    return normalised(out, 0.55f);
}

std::vector<float> finish() {
    // A rising major arpeggio that lands on a held chord.
    auto out = silence(1.2f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) addTone(out, {0.1f * static_cast<float>(i), 0.3f, notes[i], 1.0f, 0.6f, 6.0f});
    for (float f : {523.25f, 659.25f, 783.99f, 1046.5f}) addTone(out, {0.4f, 0.8f, f, 1.0f, 0.35f, 3.0f});
    return normalised(out, 0.7f);
}

std::vector<float> lastRise() {
    auto out = silence(1.4f);
    addTone(out, {0.0f, 1.4f, 220.0f, 4.0f, 0.5f, 1.2f});
    addNoise(out, 0.0f, 1.2f, 0.12f, 1.5f);
    for (int i = 0; i < 6; ++i)
        addTone(out, {0.18f * static_cast<float>(i), 0.2f, 660.0f * std::pow(1.19f, static_cast<float>(i)), 1.0f, 0.25f, 14.0f});
    return normalised(out, 0.6f);
}

std::vector<float> chest() {
    auto out = silence(0.9f);
    addNoise(out, 0.0f, 0.12f, 0.5f, 30.0f);  // the lid's thud
    addTone(out, {0.0f, 0.15f, 140.0f, 0.7f, 0.6f, 20.0f});
    const float sparkle[] = {1567.98f, 2093.0f, 2637.0f, 3135.96f, 2637.0f, 3520.0f};
    for (int i = 0; i < 6; ++i) addTone(out, {0.12f + 0.08f * static_cast<float>(i), 0.3f, sparkle[i], 1.0f, 0.3f, 10.0f});
    return normalised(out, 0.6f);
}

std::vector<float> win() {
    // A bright fanfare: two quick notes up to a held major chord with a sparkle on top.
    auto out = silence(1.5f);
    addTone(out, {0.0f, 0.16f, 783.99f, 1.0f, 0.55f, 8.0f});
    addTone(out, {0.14f, 0.16f, 987.77f, 1.0f, 0.55f, 8.0f});
    for (float f : {783.99f, 987.77f, 1174.66f, 1567.98f}) addTone(out, {0.3f, 1.2f, f, 1.0f, 0.32f, 2.6f});
    for (int i = 0; i < 5; ++i) addTone(out, {0.36f + 0.07f * static_cast<float>(i), 0.25f, 2349.3f + 300.0f * static_cast<float>(i), 1.0f, 0.14f, 12.0f});
    return normalised(out, 0.7f);
}

std::vector<float> lose() {
    // A soft falling pair and a low sigh: a miss, not a punishment.
    auto out = silence(1.2f);
    addTone(out, {0.0f, 0.3f, 493.88f, 0.94f, 0.55f, 5.0f});
    addTone(out, {0.26f, 0.36f, 415.3f, 0.94f, 0.55f, 5.0f});
    addTone(out, {0.56f, 0.62f, 329.63f, 0.8f, 0.6f, 3.5f});
    return normalised(out, 0.6f);
}

std::vector<float> button() {
    auto out = silence(0.06f);
    addTone(out, {0.0f, 0.06f, 1200.0f, 0.7f, 0.6f, 60.0f});
    return normalised(out, 0.45f);
}

}  // namespace

std::vector<float> synthesizeClip(std::string_view name) {
    if (name == "bounce") return bounce();
    if (name == "coin") return coin();
    if (name == "finish") return finish();
    if (name == "lastRise") return lastRise();
    if (name == "chest") return chest();
    if (name == "button") return button();
    if (name == "win") return win();
    if (name == "lose") return lose();
    return {};
}

}  // namespace engine::render
