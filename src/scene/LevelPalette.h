#pragma once

#include <array>
#include <span>

#include "platform/core/Color.h"

// The colours of one level's look: a family of stairs, tower and sky chosen so that every ball
// skin stands out against the stairs it lands on and the tower behind it.
struct LevelPalette {
    const char* name;
    engine::Color stair;               // a stair piece not yet climbed
    engine::Color tower;               // the column and the arms that hold the stairs
    engine::Color ring;                // the tint of the coin rings above the top
    engine::Color background;          // the sky before its tint comes in
    std::array<engine::Color, 5> sky;  // the tints the run draws one of

    // The palettes, in the order levels take them.
    static std::span<const LevelPalette> all();
    // The family of a level in a game type: each level its own, the game types apart.
    static const LevelPalette& forLevel(int levelId, int gameType);
    // The palette the scene is built with: what the last choose() picked, the first one before.
    static const LevelPalette& current();
    static void choose(int levelId, int gameType);
    static void resetForTests();
};

// How far apart two colours look: the distance in CIE L*a*b* (CIE76), where about 2 is just
// noticeable and 30 or more reads as a different colour at a glance.
float colourDifference(const engine::Color& a, const engine::Color& b);
