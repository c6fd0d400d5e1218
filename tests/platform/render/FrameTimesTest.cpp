#include <gtest/gtest.h>

#include "platform/render/FrameTimes.h"

using engine::render::FrameSpread;
using engine::render::FrameTimes;

namespace {

// n frames of 1 ms, 2 ms, ... n ms (in a shuffled order), all after the settling time.
FrameSpread spreadOf(int n) {
    FrameTimes t(0.0);
    double clock = 0.0;
    for (int i = 0; i < n; ++i) {
        const double ms = static_cast<double>((i * 37) % n + 1);
        clock += ms / 1000.0;
        t.add(ms / 1000.0, clock);
    }
    return t.spread();
}

}  // namespace

TEST(FrameTimes, MedianNinetyNinthPercentileAndWorstByNearestRank) {
    struct Case {
        int frames;
        double median, p99, worst;
    };
    // 37 is prime to each count, so every time from 1 to n ms comes once.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 1, 1}, Case{2, 1.5, 2, 2}, Case{99, 50, 99, 99},
                          Case{100, 50.5, 99, 100}, Case{101, 51, 100, 101}, Case{1000, 500.5, 990, 1000}}) {
        SCOPED_TRACE(c.frames);
        const FrameSpread s = spreadOf(c.frames);
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_NEAR(s.medianMs, c.median, 1e-9);
        EXPECT_NEAR(s.p99Ms, c.p99, 1e-9);
        EXPECT_NEAR(s.worstMs, c.worst, 1e-9);
    }
}

TEST(FrameTimes, FramesThatBeganInTheFirstSecondAreLeftOut) {
    FrameTimes t;     // one second to settle
    t.add(0.5, 0.5);  // the slow first frame
    t.add(0.4, 0.9);
    t.add(0.2, 1.1);      // began at 0.9 s: still settling
    t.add(0.016, 1.116);  // began at 1.1 s
    t.add(0.02, 1.136);
    const FrameSpread s = t.spread();
    EXPECT_EQ(s.frames, 2);
    EXPECT_NEAR(s.worstMs, 20.0, 1e-9);
    EXPECT_NEAR(s.medianMs, 18.0, 1e-9);
}
