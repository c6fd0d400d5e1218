// The player with a person's limits: what it may not do (act sooner than it could have seen,
// drag faster than a thumb) and what people must be able to do with it (climb the first level).

#include <gtest/gtest.h>

#include <cmath>

#include "actors/HumanPlayer.h"
#include "data/LocalDBManager.h"
#include "levels/GameType.h"
#include "support/SceneFixture.h"

class HumanPlayerTest : public SceneFixture {
protected:
    void startHuman(int mode, std::uint64_t seed) {
        GameConfig c;
        c.autoplay = true;
        c.humanBot = true;
        c.mode = mode;
        c.seed = seed;
        start(c);
    }
    HumanPlayer& human() { return *engine->findByName("AutoPlayer")->getComponent<HumanPlayer>(); }
};

TEST_F(HumanPlayerTest, NeverActsSoonerThanItsReactionAndDragsNoFasterThanAThumb) {
    startHuman(Levels, 3);
    StairCreator& s = sc();
    const engine::Input& in = engine->input();
    const float dt = 1.0f / 60.0f;
    const float widthPerFrame = HumanPlayer::kMaxDragSpeed * in.screenWidth * dt;
    float lastX = 0.0f;
    bool wasHeld = false;
    double youngest = 1e9;
    float fastest = 0.0f;
    int moves = 0;
    while (!s.finish && engine->time() < 90.0) {
        engine->step(dt);
        if (in.pointerHeld && wasHeld && !LocalDBManager::paused) {
            fastest = std::max(fastest, std::abs(in.pointerX - lastX));
            if (in.pointerX != lastX) ++moves;
        }
        wasHeld = in.pointerHeld;
        lastX = in.pointerX;
        if (human().presses() > 0) youngest = std::min(youngest, human().latestActedAge());
    }
    ASSERT_GT(human().presses(), 0);
    EXPECT_GT(moves, 10);
    EXPECT_GE(youngest, HumanPlayer::kReactionMin - 1e-6);
    EXPECT_LE(fastest, widthPerFrame * 1.0001f);
    // A thumb at full speed does get used: the bound is a bound, not the pace.
    EXPECT_GT(fastest, widthPerFrame * 0.5f);
}

// The first shipped level is the one every newcomer meets: the human-limited player climbs it
// on most tries.
TEST_F(HumanPlayerTest, ClimbsTheFirstShippedLevelOnMostTries) {
    int wins = 0;
    const int tries = 6;
    for (std::uint64_t seed = 1; seed <= tries; ++seed) {
        TearDown();
        SetUp();
        startHuman(Levels, seed);
        StairCreator& s = sc();
        while (!s.finish && engine->time() < 120.0) engine->step(1.0f / 60.0f);
        wins += s.finish && s.successFinish;
    }
    EXPECT_GE(wins, tries - 1);
}
