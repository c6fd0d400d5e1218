#pragma once

#include <vector>

// How hard a level is to climb. Every ring is one landing to make; every degree between one ring's
// stair and the next is drag the player must finish during one fall. kTurnPerRing degrees of turn
// weigh as much as one more ring.
struct LevelDifficulty {
    int rings = 0;
    long long totalTurn = 0;  // degrees, the shorter way round between consecutive rings
    double meanTurn = 0.0;    // totalTurn over the rings - 1 steps; 0 for fewer than two rings
    double score = 0.0;       // rings + totalTurn / kTurnPerRing
};

inline constexpr double kTurnPerRing = 45.0;

// The shorter way round from one angle to another, 0 to 180; any ints, not just 0 to 359.
int ringTurn(int from, int to);

LevelDifficulty measureDifficulty(const std::vector<int>& angles);
