/*
 * Scores a level by its ring count plus the turning between neighbouring rings.
 */
#include "levels/LevelDifficulty.h"

int ringTurn(int from, int to) {
    // In 64 bits: the difference of two ints may not fit in one.
    const long long d = ((static_cast<long long>(to) - from) % 360 + 360) % 360;
    // Going from 10 to 350 gives d = 340, so the shorter way is 20, the same as from 350 to 10.
    return static_cast<int>(d <= 180 ? d : 360 - d);
}

LevelDifficulty measureDifficulty(const std::vector<int>& angles) {
    LevelDifficulty d;
    d.rings = static_cast<int>(angles.size());
    for (std::size_t i = 1; i < angles.size(); ++i) d.totalTurn += ringTurn(angles[i - 1], angles[i]);
    if (d.rings >= 2) d.meanTurn = static_cast<double>(d.totalTurn) / (d.rings - 1);
    d.score = d.rings + static_cast<double>(d.totalTurn) / kTurnPerRing;
    return d;
}
