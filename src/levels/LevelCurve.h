#pragma once

#include <string>
#include <vector>

#include "levels/LevelGenerator.h"

namespace engine {
class Random;
}

// The shipped levels: generated candidates picked along a ramp, short and gentle first, long and
// rough late, shaped so that people can climb them, then ordered by difficulty so no level is
// harder than the one after it.
//
// Candidates with more than kMaxRepeatedRings equal angles in a row are left out: the noise has
// flat stretches, and a stack of identical rings asks nothing of the player.
//
// Slot i of count has progress p = i / (count - 1). Its ring count aims at kFirstRings, rising
// to kRingsMax at four fifths of the way and staying there; its mean turn aims at the pool's
// 5th percentile at the start and its 95th at the end; its steps may be as wide as
// maxStepAt(p). Each slot takes the unused candidate with the nearest ring count at or above
// its own (a longer one is cut to length), among those the nearest mean turn, and shapes it.
std::vector<GeneratedLevel> buildLevelCurve(engine::Random& rng, int count);

// The turn from one ring's stair to the next is never smaller than this, in degrees: the next
// stair must stand clear of the ball's column while the ball rises past it (see the ring layout
// in actors/RingLayout.h, whose test holds the two together), with room for a landing that is a
// few degrees off the stair's middle.
inline constexpr int kMinStep = 36;
// The widest step of the first level and of the last, in degrees: each must be dragged while
// the ball is above the ring, after a person has seen it get there.
inline constexpr int kFirstMaxStep = 55;
inline constexpr int kLastMaxStep = 112;
// The first level's ring count.
inline constexpr int kFirstRings = 10;

int maxStepAt(double progress);

// A candidate's first `rings` angles, with the direction of each step taken from the noise and
// its size held between kMinStep and maxStep; angles in 0 to 359.
std::vector<int> shapeAngles(const std::vector<int>& raw, int rings, int maxStep);

inline constexpr int kMaxRepeatedRings = 4;

// The longest run of consecutive equal angles; 0 for no angles.
int longestRepeat(const std::vector<int>& angles);

// Candidates drawn for a curve of count levels: enough that every ring count has several.
int curvePoolSize(int count);

// One level per line, angles joined by commas, every line ended by a line feed.
std::string levelTextOf(const std::vector<GeneratedLevel>& levels);
