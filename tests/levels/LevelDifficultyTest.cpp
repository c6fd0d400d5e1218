/*
 * Pins down the difficulty measure: the turn between two rings is the shorter arc between their
 * angles, and the score is the ring count plus the total turn divided by kTurnPerRing.
 */
#include "levels/LevelDifficulty.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(LevelDifficulty, TurnGoesTheShorterWayRound) {
    struct Case {
        int from, to, turn;
    };
    // In the last row a plain int subtraction would overflow, so the difference needs a wider type
    // or reduced angles.
    const Case cases[] = {
        {0, 10, 10},   {10, 0, 10}, {350, 10, 20},   {10, 350, 20}, {0, 180, 180},           {0, 190, 170},
        {-10, 10, 20}, {720, 0, 0}, {-350, 350, 20}, {100, 100, 0}, {INT_MIN, INT_MAX, 105},  // 2^32 - 1 degrees apart:
                                                                                              // 255 one way, 105 the
                                                                                              // other
    };
    for (const Case& c : cases) EXPECT_EQ(ringTurn(c.from, c.to), c.turn) << c.from << " -> " << c.to;
}

TEST(LevelDifficulty, CountsRingsAndTurns) {
    const LevelDifficulty none = measureDifficulty({});
    EXPECT_EQ(none.rings, 0);
    EXPECT_EQ(none.score, 0.0);

    const LevelDifficulty one = measureDifficulty({123});
    EXPECT_EQ(one.rings, 1);
    EXPECT_EQ(one.totalTurn, 0);
    EXPECT_EQ(one.meanTurn, 0.0);
    EXPECT_EQ(one.score, 1.0);

    // The steps turn 20, 0 and 30 degrees, 50 in all. Four rings have three steps between them,
    // hence the mean of 50 / 3.
    const LevelDifficulty wrap = measureDifficulty({350, 10, 10, 40});
    EXPECT_EQ(wrap.rings, 4);
    EXPECT_EQ(wrap.totalTurn, 50);
    EXPECT_DOUBLE_EQ(wrap.meanTurn, 50.0 / 3.0);
    EXPECT_DOUBLE_EQ(wrap.score, 4.0 + 50.0 / kTurnPerRing);
}

TEST(LevelDifficulty, RougherOrLongerIsHarder) {
    // Flat and rough have equally many rings, so only the turns can part them; flat and longer
    // have no turns, so only the count can.
    const double flat = measureDifficulty({180, 180, 180, 180}).score;
    const double rough = measureDifficulty({180, 240, 180, 240}).score;
    const double longer = measureDifficulty({180, 180, 180, 180, 180}).score;
    EXPECT_LT(flat, rough);
    EXPECT_LT(flat, longer);
}

}  // namespace
