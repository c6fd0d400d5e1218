/*
 * Collects frame times past the settling period, then summarises a sorted copy, leaving the stored
 * order alone.
 */
#include "platform/render/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

void FrameTimes::add(double seconds, double sinceStart) {
    if (sinceStart - seconds < settle_) return;  // the frame began within the settling time
    if (times_.capacity() == 0) times_.reserve(4096);
    times_.push_back(seconds);
}

FrameSpread FrameTimes::spread() const {
    FrameSpread s;
    if (times_.empty()) return s;
    std::vector<double> sorted = times_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    s.frames = static_cast<long>(n);
    s.medianMs = 1000.0 * (n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]));
    // With 250 frames, 0.99 * 250 = 247.5 rounds up to rank 248, which is index 247; the clamp
    // keeps the rank inside the array.
    const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n)));
    s.p99Ms = 1000.0 * sorted[std::clamp<std::size_t>(rank, 1, n) - 1];
    s.worstMs = 1000.0 * sorted.back();
    return s;
}

}  // namespace engine::render
