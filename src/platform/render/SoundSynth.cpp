#include "platform/render/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::render {
namespace {

constexpr float kTwoPi = 6.28318530718f;

struct Tone {
    float start;      // seconds
    float length;     // seconds
    float frequency;  // Hz at the start
    float glide;      // frequency factor reached at the end
    float volume;
    float decay;  // exponential decay rate per second
};

std::vector<float> silence(float seconds) {
    return std::vector<float>(static_cast<std::size_t>(seconds * kSampleRate), 0.0f);
}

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
        addTone(out, {0.18f * static_cast<float>(i), 0.2f, 660.0f * std::pow(1.19f, static_cast<float>(i)), 1.0f, 0.25f,
                      14.0f});
    return normalised(out, 0.6f);
}

std::vector<float> chest() {
    auto out = silence(0.9f);
    addNoise(out, 0.0f, 0.12f, 0.5f, 30.0f);  // the lid's thud
    addTone(out, {0.0f, 0.15f, 140.0f, 0.7f, 0.6f, 20.0f});
    const float sparkle[] = {1567.98f, 2093.0f, 2637.0f, 3135.96f, 2637.0f, 3520.0f};
    for (int i = 0; i < 6; ++i)
        addTone(out, {0.12f + 0.08f * static_cast<float>(i), 0.3f, sparkle[i], 1.0f, 0.3f, 10.0f});
    return normalised(out, 0.6f);
}

std::vector<float> button() {
    auto out = silence(0.06f);
    addTone(out, {0.0f, 0.06f, 1200.0f, 0.7f, 0.6f, 60.0f});
    return normalised(out, 0.45f);
}

// One note of an instrument: partials at whole multiples of the frequency (or the given ratios),
// an attack, an exponential decay, a release at the end and an optional vibrato.
struct Note {
    float start;      // seconds
    float length;     // seconds, release included
    float frequency;  // Hz
    float volume;
    float attack = 0.005f;
    float decay = 0.0f;     // per second
    float release = 0.05f;  // seconds
    float vibrato = 0.0f;   // depth as a frequency factor, at 5.5 Hz, coming in after 0.15 s
    float bend = 1.0f;      // frequency factor reached at the end
};

struct Timbre {
    std::vector<float> ratios;
    std::vector<float> levels;
};

// The note's loudness, sample by sample: a linear attack and release around an exponential decay.
class Envelope {
public:
    explicit Envelope(const Note& n) : note_(n), fade_(std::exp(-n.decay / kSampleRate)) {}
    float next() {
        const float time = static_cast<float>(i_++) / kSampleRate;
        const float e =
            std::min(1.0f, time / note_.attack) * std::min(1.0f, (note_.length - time) / note_.release) * decayed_;
        decayed_ *= fade_;
        return e;
    }

private:
    const Note& note_;
    float fade_;
    float decayed_ = 1.0f;
    std::size_t i_ = 0;
};

void addNote(std::vector<float>& out, const Note& n, const Timbre& timbre) {
    const auto first = static_cast<std::size_t>(n.start * kSampleRate);
    const std::size_t count =
        std::min(static_cast<std::size_t>(n.length * kSampleRate), out.size() - std::min(first, out.size()));
    if (n.vibrato == 0.0f && n.bend == 1.0f) {
        // A steady note: each partial is a phasor turned by a fixed step, far cheaper than a sine
        // per sample (the music is hundreds of notes long).
        for (std::size_t k = 0; k < timbre.ratios.size(); ++k) {
            const double step = kTwoPi * static_cast<double>(n.frequency * timbre.ratios[k]) / kSampleRate;
            const double c = std::cos(step), s = std::sin(step);
            const float level = n.volume * timbre.levels[k];
            Envelope env(n);
            double x = 1.0, y = 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                out[first + i] += level * env.next() * static_cast<float>(y);
                const double nx = x * c - y * s;
                y = x * s + y * c;
                x = nx;
            }
        }
        return;
    }
    std::vector<double> phases(timbre.ratios.size(), 0.0);
    const float logBend = std::log(n.bend);
    Envelope env(n);
    for (std::size_t i = 0; i < count; ++i) {
        const float time = static_cast<float>(i) / kSampleRate;
        float f = n.frequency;
        if (n.bend != 1.0f) f *= std::exp(logBend * time / n.length);
        if (n.vibrato > 0.0f)
            f *=
                1.0f + n.vibrato * std::min(1.0f, std::max(0.0f, time - 0.15f) / 0.2f) * std::sin(kTwoPi * 5.5f * time);
        float sample = 0.0f;
        for (std::size_t k = 0; k < phases.size(); ++k) {
            phases[k] += static_cast<double>(f * timbre.ratios[k]) / kSampleRate;
            sample += timbre.levels[k] * std::sin(static_cast<float>(phases[k] - std::floor(phases[k])) * kTwoPi);
        }
        out[first + i] += n.volume * env.next() * sample;
    }
}

float semitones(float base, float steps) { return base * std::pow(2.0f, steps / 12.0f); }

// A bright mallet: the wooden bar's partials at 1, 4 and 10 times the note.
const Timbre kMallet{{1.0f, 4.0f, 10.0f}, {1.0f, 0.3f, 0.08f}};
// Brass: a full row of harmonics, falling off gently.
const Timbre kBrass{{1, 2, 3, 4, 5, 6, 7}, {1.0f, 0.7f, 0.5f, 0.35f, 0.22f, 0.14f, 0.08f}};
// A muted horn: odd harmonics, hollow and a little sad.
const Timbre kMuted{{1, 3, 5, 7}, {1.0f, 0.35f, 0.15f, 0.06f}};
const Timbre kSoft{{1.0f, 2.0f}, {1.0f, 0.12f}};
const Timbre kMusicBox{{1.0f, 3.0f, 5.04f}, {1.0f, 0.18f, 0.05f}};

std::vector<float> streak() {
    auto out = silence(0.4f);
    addNote(out, {0.0f, 0.4f, semitones(523.25f, 0.0f), 0.8f, 0.002f, 9.0f, 0.05f}, kMallet);
    return normalised(out, 0.5f);
}

// A heavy body landing: a deep falling boom under a short rumble.
std::vector<float> thud() {
    auto out = silence(0.45f);
    addNote(out, {0.0f, 0.45f, 95.0f, 1.0f, 0.003f, 9.0f, 0.08f, 0.0f, 0.5f}, kSoft);
    addNote(out, {0.0f, 0.2f, 190.0f, 0.3f, 0.002f, 25.0f, 0.05f, 0.0f, 0.6f}, kSoft);
    addNoise(out, 0.0f, 0.12f, 0.35f, 35.0f);
    return normalised(out, 0.7f);
}

// A stair struck from below: two quick hollow knocks, high and then lower, like a knuckle on a
// wooden board overhead; short and dry, unlike the round bounce of a landing.
std::vector<float> knock() {
    auto out = silence(0.22f);
    addTone(out, {0.0f, 0.07f, 820.0f, 0.7f, 0.8f, 45.0f});
    addNoise(out, 0.0f, 0.02f, 0.4f, 160.0f);
    addTone(out, {0.075f, 0.13f, 560.0f, 0.65f, 0.7f, 32.0f});
    addNoise(out, 0.075f, 0.02f, 0.3f, 160.0f);
    return normalised(out, 0.6f);
}

// A bright rising call that lands on a held major chord.
std::vector<float> successFanfare() {
    auto out = silence(1.9f);
    const float c5 = 523.25f;
    const float run[] = {-5.0f, 0.0f, 4.0f, 7.0f};  // G4 C5 E5 G5
    for (int i = 0; i < 4; ++i)
        addNote(out, {0.12f * static_cast<float>(i), 0.16f, semitones(c5, run[i]), 0.5f, 0.015f, 3.0f, 0.04f}, kBrass);
    for (float step : {0.0f, 4.0f, 7.0f, 12.0f})
        addNote(out, {0.5f, 1.4f, semitones(c5, step), 0.32f, 0.02f, 1.1f, 0.35f, 0.006f}, kBrass);
    addNote(out, {0.5f, 1.0f, semitones(c5, 24.0f), 0.12f, 0.002f, 4.0f, 0.2f}, kMallet);
    return normalised(out, 0.7f);
}

// Four falling notes of a muted horn, the last one sagging: the run is over.
std::vector<float> failureSting() {
    auto out = silence(1.55f);
    const float g4 = 392.0f;
    const float fall[] = {0.0f, -1.0f, -2.0f};
    for (int i = 0; i < 3; ++i)
        addNote(out, {0.24f * static_cast<float>(i), 0.26f, semitones(g4, fall[i]), 0.6f, 0.03f, 1.5f, 0.06f}, kMuted);
    addNote(out, {0.72f, 0.8f, semitones(g4, -3.0f), 0.6f, 0.03f, 1.2f, 0.25f, 0.018f, 0.94f}, kMuted);
    addNote(out, {0.72f, 0.8f, semitones(g4, -15.0f), 0.35f, 0.03f, 1.5f, 0.25f}, kSoft);
    return normalised(out, 0.65f);
}

// A soft loop of four bars at 96 beats a minute: a pad on I - vi - IV - V, a bass on the first
// and third beats and a music-box arpeggio in eighths. The notes that ring past the end are
// folded onto the start, so the loop joins without a seam.
std::vector<float> music() {
    constexpr float beat = 60.0f / 96.0f;
    constexpr int bars = 4;
    const float loop = beat * 4.0f * bars;
    auto out = silence(loop + 2.0f);
    const float c4 = 261.63f;
    const float chords[bars][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
    const int arpeggio[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < bars; ++bar) {
        const float t0 = static_cast<float>(bar) * 4.0f * beat;
        for (float step : chords[bar]) {
            for (float detune : {0.997f, 1.003f})
                addNote(out, {t0, 4.0f * beat + 0.6f, semitones(c4, step) * detune, 0.1f, 0.35f, 0.2f, 0.6f}, kSoft);
        }
        for (int b = 0; b < 4; b += 2)
            addNote(out,
                    {t0 + static_cast<float>(b) * beat, 1.1f * beat, semitones(c4, chords[bar][0] - 12.0f), 0.3f, 0.01f,
                     2.5f, 0.15f},
                    kSoft);
        for (int e = 0; e < 8; ++e) {
            const int k = arpeggio[e];
            const float step = k < 3 ? chords[bar][k] + 12.0f : chords[bar][0] + 24.0f;
            addNote(out,
                    {t0 + static_cast<float>(e) * beat * 0.5f, 0.7f, semitones(c4, step), 0.13f, 0.003f, 5.0f, 0.1f},
                    kMusicBox);
        }
    }
    const auto length = static_cast<std::size_t>(loop * kSampleRate);
    for (std::size_t i = length; i < out.size(); ++i) out[i - length] += out[i];
    out.resize(length);
    out.shrink_to_fit();
    return normalised(std::move(out), 0.5f);
}

}  // namespace

std::vector<float> synthesizeClip(std::string_view name) {
    if (name == "bounce") return bounce();
    if (name == "coin") return coin();
    if (name == "finish") return finish();
    if (name == "lastRise") return lastRise();
    if (name == "chest") return chest();
    if (name == "button") return button();
    // The result screens play the end of a run by these names.
    if (name == "win") return successFanfare();
    if (name == "lose") return failureSting();
    if (name == "streak") return streak();
    if (name == "thud") return thud();
    if (name == "knock") return knock();
    if (name == "successFanfare") return successFanfare();
    if (name == "failureSting") return failureSting();
    if (name == "music") return music();
    return {};
}

}  // namespace engine::render
