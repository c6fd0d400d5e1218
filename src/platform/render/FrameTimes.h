#pragma once

#include <vector>

namespace engine::render {

// The spread of a run's frame times: the median, the 99th percentile (the time 99 frames in a
// hundred stay within, by nearest rank) and the worst, in milliseconds. All zero without frames.
struct FrameSpread {
    long frames = 0;
    double medianMs = 0;
    double p99Ms = 0;
    double worstMs = 0;
};

// Frame times of a run, kept from `settleSeconds` after its start on: the first second opens
// the window, builds shaders and fills caches, which says nothing of how the game plays.
class FrameTimes {
public:
    explicit FrameTimes(double settleSeconds = 1.0) : settle_(settleSeconds) {}
    // A frame that took `seconds`, ending `sinceStart` seconds into the run.
    void add(double seconds, double sinceStart);
    FrameSpread spread() const;

private:
    double settle_;
    std::vector<double> times_;
};

}  // namespace engine::render
