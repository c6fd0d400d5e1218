#pragma once

#include <string>
#include <vector>

#include "levels/LevelGenerator.h"

namespace engine {
class Random;
}

// The shipped levels: generated candidates picked along a ramp, short and smooth first, long and
// rough late, then ordered by difficulty so no level is harder than the one after it.
//
// Candidates with more than kMaxRepeatedRings equal angles in a row are left out: the noise has
// flat stretches, and a stack of identical rings asks nothing of the player.
//
// Slot i of count has progress p = i / (count - 1). Its ring count aims at 20 + 24 * p / 0.8,
// reaching 44 at four fifths of the way and staying there; its mean turn aims at the pool's
// 5th percentile at the start and its 95th at the end. Each slot takes the unused candidate
// with the nearest ring count, and among those the nearest mean turn.
std::vector<GeneratedLevel> buildLevelCurve(engine::Random& rng, int count);

inline constexpr int kMaxRepeatedRings = 4;

// The longest run of consecutive equal angles; 0 for no angles.
int longestRepeat(const std::vector<int>& angles);

// Candidates drawn for a curve of count levels: enough that every ring count has several.
int curvePoolSize(int count);

// One level per line, angles joined by commas, every line ended by a line feed.
std::string levelTextOf(const std::vector<GeneratedLevel>& levels);
