/*
 * Turns named clips into sample vectors and checks their length, loudness and rough pitch, then
 * plays them through a mixer and through the engine's sound queue. In the mixer tests time passes
 * only as samples are requested, so a buffer of kSampleRate floats stands for one second. Voices,
 * music gain and fades carry over from one mix call to the next, which makes the order of calls
 * within a test part of what it checks. The last test queues sounds on an engine and takes them
 * out under different audio settings.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/render/SoundCues.h"
#include "platform/render/SoundMixer.h"
#include "platform/render/SoundSynth.h"

namespace engine::render {
namespace {

// Folds the absolute values into one maximum, so samples of -0.8 and 0.5 give 0.8. An empty vector
// gives 0, which is why a missing clip would also fail the loudness check.
float peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

TEST(SoundSynth, EveryClipIsShortAudibleAndUnclipped) {
    // The bounds are loose on purpose of the check: a clip may be retuned within them, but other
    // tests size their buffers by them, such as the coin's 0.5 s upper limit.
    const struct {
        std::string_view name;
        float minSeconds, maxSeconds;
    } table[] = {{"bounce", 0.05f, 0.4f},  {"coin", 0.1f, 0.5f},           {"finish", 0.5f, 2.0f},
                 {"lastRise", 0.5f, 2.5f}, {"chest", 0.3f, 1.5f},          {"button", 0.02f, 0.2f},
                 {"win", 0.8f, 2.0f},      {"lose", 0.6f, 1.6f},           {"streak", 0.1f, 0.6f},
                 {"thud", 0.2f, 0.8f},     {"successFanfare", 1.0f, 2.5f}, {"failureSting", 1.0f, 2.5f},
                 {"knock", 0.1f, 0.4f}};
    for (const auto& row : table) {
        const std::vector<float> clip = synthesizeClip(row.name);
        // One float is one sample of a single channel, so the sample count over the rate is the
        // duration. The cast keeps the division in floating point.
        const float seconds = static_cast<float>(clip.size()) / kSampleRate;
        EXPECT_GE(seconds, row.minSeconds) << row.name;
        EXPECT_LE(seconds, row.maxSeconds) << row.name;
        EXPECT_GT(peak(clip), 0.3f) << row.name;
        EXPECT_LE(peak(clip), 1.0f) << row.name;
        // Ends quietly: no click when the voice stops.
        EXPECT_LT(std::abs(clip.back()), 0.02f) << row.name;
    }
    // An unknown name gives an empty clip. It stays out of the table because the loop calls
    // clip.back(), which needs at least one sample.
    EXPECT_TRUE(synthesizeClip("no such clip").empty());
}

TEST(SoundMixer, VoicesMixUntilTheirClipEnds) {
    SoundMixer mixer;
    // A refused play must leave no voice behind: the count after the two good plays below is
    // exactly 2.
    EXPECT_FALSE(mixer.play("no such clip"));
    ASSERT_TRUE(mixer.play("button"));
    ASSERT_TRUE(mixer.play("coin"));
    EXPECT_EQ(mixer.voiceCount(), 2u);
    // Ten samples past the end of the button clip, so its voice finishes inside this buffer. The
    // test relies on the coin being longer than that.
    std::vector<float> out(synthesizeClip("button").size() + 10);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(mixer.voiceCount(), 1u);  // the short click is done, the coin rings on
    EXPECT_GT(peak(out), 0.1f);
    EXPECT_LT(peak(out), 1.0f);
    // One second outlasts what remains of the coin, which the clip table limits to half a second
    // in total.
    std::vector<float> rest(kSampleRate);
    mixer.mix(rest.data(), rest.size());
    EXPECT_EQ(mixer.voiceCount(), 0u);
    // The buffer still holds the end of the coin here. Reading zeros afterwards shows that mix
    // overwrites its output even with no voice left, and does not add to it.
    mixer.mix(rest.data(), rest.size());
    EXPECT_EQ(peak(rest), 0.0f);
}

TEST(SoundMixer, ManyVoicesAtOnceStayBoundedAndBelowFullScale) {
    SoundMixer mixer;
    // Identical clips started together add up in phase, the hardest case for the limit on the sum.
    // The results of play are ignored, since the voice count alone pins the cap.
    for (int i = 0; i < 40; ++i) mixer.play("finish");
    EXPECT_EQ(mixer.voiceCount(), SoundMixer::kMaxVoices);
    std::vector<float> out(4096);
    mixer.mix(out.data(), out.size());
    EXPECT_LT(peak(out), 1.0f);
}

// The landmarks of a clip: where its loudest moment is and how low it sits.
struct Shape {
    float peakAt;    // seconds
    float centroid;  // Hz, from zero crossings: a rough pitch
};

// A full wave crosses zero twice, so the crossings are divided by twice the duration: 880
// crossings in one second give 440 Hz. The strict comparison keeps the earliest of equally loud
// samples. The clip must not be empty, or the pitch becomes zero divided by zero.
Shape shapeOf(const std::vector<float>& clip) {
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < clip.size(); ++i)
        if (std::abs(clip[i]) > std::abs(clip[loudest])) loudest = i;
    int crossings = 0;
    // Adds one where neighbouring samples differ in sign. Zero counts as positive, so a wave that
    // touches zero from above and turns back adds nothing.
    for (std::size_t i = 1; i < clip.size(); ++i) crossings += (clip[i - 1] < 0.0f) != (clip[i] < 0.0f);
    const float seconds = static_cast<float>(clip.size()) / kSampleRate;
    return {static_cast<float>(loudest) / kSampleRate, crossings / (2.0f * seconds)};
}

TEST(SoundSynth, TheThudIsLowTheStingFallsAndTheFanfareRises) {
    EXPECT_LT(shapeOf(synthesizeClip("thud")).centroid, 250.0f);
    EXPECT_GT(shapeOf(synthesizeClip("streak")).centroid, 400.0f);
    // A knock from below is higher and drier than a landing's bounce, so the two don't blur.
    EXPECT_GT(shapeOf(synthesizeClip("knock")).centroid, shapeOf(synthesizeClip("bounce")).centroid * 1.5f);
    // Pitch over time from zero crossings in the first and the last half second of each.
    const auto pitchIn = [](const std::vector<float>& c, float from, float to) {
        // Cuts out the samples between two times. The clip has to last at least until `to`,
        // because the iterators are not checked: the sting is read up to 1.4 s and the fanfare up
        // to 0.48 s.
        const auto a = static_cast<std::size_t>(from * kSampleRate), b = static_cast<std::size_t>(to * kSampleRate);
        return shapeOf(std::vector<float>(c.begin() + static_cast<long>(a), c.begin() + static_cast<long>(b))).centroid;
    };
    const std::vector<float> sting = synthesizeClip("failureSting"), fanfare = synthesizeClip("successFanfare");
    EXPECT_GT(pitchIn(sting, 0.0f, 0.25f), pitchIn(sting, 0.9f, 1.4f));
    EXPECT_LT(pitchIn(fanfare, 0.0f, 0.12f), pitchIn(fanfare, 0.36f, 0.48f));
}

TEST(SoundSynth, TheResultScreensNamesAreTheFanfareAndTheSting) {
    // Compares sample for sample, so synthesis has to give identical floats on every call, with no
    // unseeded randomness.
    EXPECT_EQ(synthesizeClip("win"), synthesizeClip("successFanfare"));
    EXPECT_EQ(synthesizeClip("lose"), synthesizeClip("failureSting"));
    // Also rules out that the names are simply unknown, since empty clips would satisfy the two
    // equalities above.
    EXPECT_NE(synthesizeClip("win"), synthesizeClip("lose"));
}

TEST(SoundSynth, TheMusicLoopsWithoutASeamAndStaysSoft) {
    const std::vector<float> m = synthesizeClip("music");
    const float seconds = static_cast<float>(m.size()) / kSampleRate;
    EXPECT_GT(seconds, 8.0f);
    EXPECT_LT(seconds, 30.0f);
    EXPECT_LE(peak(m), 0.55f);
    // Across the join the step is no bigger than the steps inside the loop.
    float largestStep = 0.0f;
    // The largest jump between neighbours is the measure for the join, where playback goes from
    // the last sample back to the first.
    for (std::size_t i = 1; i < m.size(); ++i) largestStep = std::max(largestStep, std::abs(m[i] - m[i - 1]));
    EXPECT_LE(std::abs(m.front() - m.back()), largestStep);
    // Fails for a constant clip, where both steps are zero and the check above would hold without
    // proving anything.
    EXPECT_GT(std::abs(m.front() - m.back()) + largestStep, 0.0f);
}

TEST(SoundMixer, PitchPlaysAClipFasterAndIsKeptInItsRange) {
    const std::size_t length = synthesizeClip("coin").size();
    struct Case {
        float pitch;
        double samples;  // how long the voice lasts
    };
    // A voice moves through its clip by `pitch` samples per output sample, so 10000 samples at
    // pitch 2 last 5000. Pitch 100 is cut to kMaxPitch, 0 is raised to kMinPitch, and NaN plays at
    // normal speed.
    const Case cases[] = {{1.0f, static_cast<double>(length)},
                          {2.0f, length / 2.0},
                          {0.5f, length * 2.0},
                          {SoundMixer::kMaxPitch, length / static_cast<double>(SoundMixer::kMaxPitch)},
                          {100.0f, length / static_cast<double>(SoundMixer::kMaxPitch)},
                          {0.0f, length / static_cast<double>(SoundMixer::kMinPitch)},
                          {std::nanf(""), static_cast<double>(length)}};
    SoundMixer mixer;
    for (const Case& c : cases) {
        ASSERT_TRUE(mixer.play("coin", c.pitch));
        // Brackets the end of the voice: two samples before the expected length it still sounds,
        // and four samples later it is gone. The margin absorbs rounding of the fractional
        // position.
        const auto before = static_cast<std::size_t>(c.samples) - 2;
        std::vector<float> out(before);
        mixer.mix(out.data(), out.size());
        EXPECT_EQ(mixer.voiceCount(), 1u) << c.pitch;
        std::vector<float> more(4);
        mixer.mix(more.data(), more.size());
        EXPECT_EQ(mixer.voiceCount(), 0u) << c.pitch;
    }
}

TEST(SoundMixer, VolumeScalesAVoiceAndZeroIsSilent) {
    SoundMixer mixer;
    const auto loudest = [&mixer](float volume) {
        mixer.play("coin", 1.0f, volume);
        std::vector<float> out(kSampleRate / 2);  // the whole clip, so no voice is left for the next
        mixer.mix(out.data(), out.size());
        return peak(out);
    };
    EXPECT_EQ(loudest(0.0f), 0.0f);
    // A NaN volume is silent, unlike a NaN pitch, which falls back to 1.
    EXPECT_EQ(loudest(std::nanf("")), 0.0f);
    // The mixer limits its output with tanh, so halving the volume does not halve the peak. atanh
    // recovers the level before the limit: a full peak of 0.6 comes from 0.693, half of that is
    // 0.347, and tanh gives 0.333 instead of 0.3.
    EXPECT_NEAR(loudest(0.5f), std::tanh(0.5f * std::atanh(loudest(1.0f))), 0.01f);
}

TEST(SoundMixer, MusicLoopsDucksUnderEffectsAndFadesWhenStopped) {
    SoundMixer mixer;
    EXPECT_FALSE(mixer.setMusic("no such clip"));
    ASSERT_TRUE(mixer.setMusic("music"));
    const std::size_t loop = synthesizeClip("music").size();
    std::vector<float> out(loop + kSampleRate);  // past the end of the loop it goes on
    mixer.mix(out.data(), out.size());
    EXPECT_FLOAT_EQ(mixer.musicGain(), SoundMixer::kMusicLevel);
    // The last half second lies wholly past the first pass through the loop, so sound here means
    // the music started over.
    EXPECT_GT(peak(std::vector<float>(out.end() - kSampleRate / 2, out.end())), 0.02f);

    mixer.play("streak");
    // The streak lasts at least 0.1 s by the clip table, so it still sounds through this block,
    // and the duck has to be complete by its end.
    std::vector<float> block(kSampleRate / 10);
    mixer.mix(block.data(), block.size());
    EXPECT_FLOAT_EQ(mixer.musicGain(), SoundMixer::kMusicLevel * SoundMixer::kDuckedShare);
    // At most 0.5 s of the streak is left, which leaves at least as long for the gain to return.
    std::vector<float> rest(kSampleRate);
    mixer.mix(rest.data(), rest.size());  // the note is over and the music swells back
    EXPECT_FLOAT_EQ(mixer.musicGain(), SoundMixer::kMusicLevel);

    EXPECT_TRUE(mixer.setMusic(""));
    // The gain has to reach exactly zero within this quarter second, while the block itself still
    // carries sound.
    std::vector<float> fade(kSampleRate / 4);
    mixer.mix(fade.data(), fade.size());
    EXPECT_EQ(mixer.musicGain(), 0.0f);
    EXPECT_GT(peak(fade), 0.0f);  // fading, not cut
    std::vector<float> after(kSampleRate / 2);
    mixer.mix(after.data(), after.size());
    EXPECT_EQ(peak(std::vector<float>(after.end() - 100, after.end())), 0.0f);
}

TEST(SoundCues, TheAudioSettingsDecideWhatIsPlayedAndNoEventIsKept) {
    // The last two columns are the expected results. The sound switch affects only the effects
    // count, and the music switch only the name of the music.
    const struct {
        bool sound, music;
        std::string sceneMusic;
        std::size_t effects;
        std::string played;
    } table[] = {{true, true, "music", 2, "music"},
                 {true, false, "music", 2, ""},
                 {false, true, "music", 0, "music"},
                 {false, false, "music", 0, ""},
                 {true, true, "", 2, ""}};
    for (const auto& row : table) {
        Engine engine;
        engine.audio().sound = row.sound;
        engine.audio().music = row.music;
        engine.setMusic(row.sceneMusic);
        engine.playSound("bounce");
        engine.playSound("streak", 1.5f, 0.25f);
        const SoundCues cues = takeSoundCues(engine);
        // Stops the test on a mismatch, because the block below reads effects[1]. That index also
        // checks that effects keep the order in which they were played.
        ASSERT_EQ(cues.effects.size(), row.effects) << row.sound << row.music;
        if (row.effects > 0) {
            EXPECT_EQ(cues.effects[1].clip, "streak");
            EXPECT_FLOAT_EQ(cues.effects[1].pitch, 1.5f);
            EXPECT_FLOAT_EQ(cues.effects[1].volume, 0.25f);
        }
        EXPECT_EQ(cues.music, row.played) << row.sound << row.music;
        // A sound held back while sound is off is not heard later, when it comes back on.
        EXPECT_TRUE(engine.soundEvents().empty());
        engine.audio().sound = true;
        EXPECT_TRUE(takeSoundCues(engine).effects.empty());
    }
}

}  // namespace
}  // namespace engine::render
