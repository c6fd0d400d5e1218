#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/SoundMixer.h"
#include "platform/render/SoundSynth.h"

namespace engine::render {
namespace {

float peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

TEST(SoundSynth, EveryClipIsShortAudibleAndUnclipped) {
    const struct {
        std::string_view name;
        float minSeconds, maxSeconds;
    } table[] = {{"bounce", 0.05f, 0.4f}, {"coin", 0.1f, 0.5f},   {"finish", 0.5f, 2.0f},
                 {"lastRise", 0.5f, 2.5f}, {"chest", 0.3f, 1.5f}, {"button", 0.02f, 0.2f},
                 {"win", 0.8f, 2.0f},      {"lose", 0.6f, 1.6f}};
    for (const auto& row : table) {
        const std::vector<float> clip = synthesizeClip(row.name);
        const float seconds = static_cast<float>(clip.size()) / kSampleRate;
        EXPECT_GE(seconds, row.minSeconds) << row.name;
        EXPECT_LE(seconds, row.maxSeconds) << row.name;
        EXPECT_GT(peak(clip), 0.3f) << row.name;
        EXPECT_LE(peak(clip), 1.0f) << row.name;
        // Ends quietly: no click when the voice stops.
        EXPECT_LT(std::abs(clip.back()), 0.02f) << row.name;
    }
    EXPECT_TRUE(synthesizeClip("no such clip").empty());
}

TEST(SoundMixer, VoicesMixUntilTheirClipEnds) {
    SoundMixer mixer;
    EXPECT_FALSE(mixer.play("no such clip"));
    ASSERT_TRUE(mixer.play("button"));
    ASSERT_TRUE(mixer.play("coin"));
    EXPECT_EQ(mixer.voiceCount(), 2u);
    std::vector<float> out(synthesizeClip("button").size() + 10);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(mixer.voiceCount(), 1u);  // the short click is done, the coin rings on
    EXPECT_GT(peak(out), 0.1f);
    EXPECT_LT(peak(out), 1.0f);
    std::vector<float> rest(kSampleRate);
    mixer.mix(rest.data(), rest.size());
    EXPECT_EQ(mixer.voiceCount(), 0u);
    mixer.mix(rest.data(), rest.size());
    EXPECT_EQ(peak(rest), 0.0f);
}

TEST(SoundMixer, ManyVoicesAtOnceStayBoundedAndBelowFullScale) {
    SoundMixer mixer;
    for (int i = 0; i < 40; ++i) mixer.play("finish");
    EXPECT_EQ(mixer.voiceCount(), SoundMixer::kMaxVoices);
    std::vector<float> out(4096);
    mixer.mix(out.data(), out.size());
    EXPECT_LT(peak(out), 1.0f);
}

}  // namespace
}  // namespace engine::render
