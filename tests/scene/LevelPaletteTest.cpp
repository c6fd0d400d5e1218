/*
 * Checks by measured colour distance that balls, stairs, towers and climbed pieces can be told
 * apart in every palette, then how forLevel spreads the palettes over levels and game types. These
 * checks need no running scene, only LevelPalette::all(), the registered materials and fixed
 * colours. The last test starts real runs through the fixture and compares the colours of the
 * built objects with the palette forLevel gives for the same level.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "actors/StairBase.h"
#include "levels/GameType.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Resources.h"
#include "scene/LevelPalette.h"
#include "scene/Templates.h"
#include "support/SceneFixture.h"

using engine::Color;

namespace {

// The skins as the store sells them: every "BallSkins/" material the game registers.
std::vector<engine::Material> skins() {
    // A local registry is filled just for this list, so the materials are copied out before it
    // goes away on return.
    engine::Resources r;
    registerGameResources(r);
    std::vector<engine::Material> out;
    for (const auto& [path, m] : r.materials())
        if (path.starts_with("BallSkins/")) out.push_back(m);
    return out;
}

// Written out here, so a new colour for climbed pieces has to be repeated by hand.
const Color kClimbed = Color::rgb255(63, 166, 92);

// How far apart, at least, a ball must be from what it is seen against, and the stairs from the
// tower they stand out from and from the green of a climbed piece.
constexpr float kBallApart = 30.0f, kStairApart = 25.0f;

}  // namespace

TEST(LevelPalette, EverySkinStandsOutAgainstTheStairsAndTheTowerOfEveryPalette) {
    const std::vector<engine::Material> all = skins();
    // An empty list would let the loops below pass without checking a single skin. A new skin
    // changes this number.
    ASSERT_EQ(all.size(), 9u);
    for (const LevelPalette& p : LevelPalette::all())
        for (const engine::Material& skin : all) {
            EXPECT_GE(colourDifference(skin.color, p.stair), kBallApart)
                << skin.name << " on " << p.name << "'s stairs";
            EXPECT_GE(colourDifference(skin.color, p.tower), kBallApart)
                << skin.name << " before " << p.name << "'s tower";
        }
}

TEST(LevelPalette, StairsStandOutFromTheirTowerAndFromAClimbedPiece) {
    for (const LevelPalette& p : LevelPalette::all()) {
        EXPECT_GE(colourDifference(p.stair, p.tower), kStairApart) << p.name;
        EXPECT_GE(colourDifference(p.stair, kClimbed), kStairApart) << p.name;
    }
}

TEST(LevelPalette, NeighbouringLevelsAndGameTypesLookDifferentAndAnyLevelHasOne) {
    const int n = static_cast<int>(LevelPalette::all().size());
    // Three full rounds include the wrap: level n - 1 is followed by n, which wears level 0's
    // palette again, so the last and first palettes must differ too.
    for (int level = 0; level < 3 * n; ++level) {
        EXPECT_NE(LevelPalette::forLevel(level, Levels).name, LevelPalette::forLevel(level + 1, Levels).name) << level;
        // The names are pointers and are compared as such, so this holds when both levels get the
        // same palette's name.
        EXPECT_EQ(LevelPalette::forLevel(level, Levels).name, LevelPalette::forLevel(level + n, Levels).name) << level;
        EXPECT_NE(LevelPalette::forLevel(level, Levels).name, LevelPalette::forLevel(level, Endless).name) << level;
    }
    // The set compares text, so n distinct entries from n levels mean that no palette is skipped
    // or repeated within a round.
    std::set<std::string> used;
    for (int level = 0; level < n; ++level) used.insert(LevelPalette::forLevel(level, Levels).name);
    EXPECT_EQ(used.size(), static_cast<std::size_t>(n));
    // In C++ -1 % n is -1, an index before the first palette, so negative levels need their own
    // handling.
    for (int level : {-1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_NE(LevelPalette::forLevel(level, Multi).name, nullptr) << level;
}

TEST(ColourDifference, IsZeroForOneColourAndAHundredFromBlackToWhite) {
    EXPECT_NEAR(colourDifference(Color::rgb255(12, 200, 99), Color::rgb255(12, 200, 99)), 0.0f, 1e-4f);
    EXPECT_NEAR(colourDifference(Color::rgb255(0, 0, 0), Color::rgb255(255, 255, 255)), 100.0f, 0.1f);
    const Color a = Color::rgb255(230, 60, 190), b = Color::rgb255(0, 190, 225);
    EXPECT_FLOAT_EQ(colourDifference(a, b), colourDifference(b, a));
}

class LevelLookTest : public SceneFixture {};

TEST_F(LevelLookTest, TheSceneWearsThePaletteOfTheLevelPlayed) {
    for (int level : {0, 1, 9}) {
        TearDown();
        SetUp();
        GameConfig c;
        c.level = level;
        start(c);
        tick();
        // The run's mode is left at its default, and the lookup for Levels relies on that default.
        const LevelPalette& p = LevelPalette::forLevel(level, Levels);
        EXPECT_EQ(stairOf(ring(0)).getComponent<engine::MeshRenderer>()->material.color, p.stair) << level;
        EXPECT_EQ(ring(0).find("tube")->getComponent<engine::MeshRenderer>()->material.color, p.tower) << level;
        EXPECT_EQ(sc().Cylinder->find("towerBase")->getComponent<engine::MeshRenderer>()->material.color, p.tower)
            << level;
        // A run may take any one of the palette's sky colours. Alpha is set to 1 first so that
        // topGra's own transparency cannot spoil the match.
        EXPECT_TRUE(std::find(p.sky.begin(), p.sky.end(), sc().topGra->color.withAlpha(1.0f)) != p.sky.end()) << level;
    }
}
