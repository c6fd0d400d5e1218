/*
 * Checks what a landing changes in a run: the count and score, the progress bar, the checkpoint,
 * the rings kept in the scene and the safety floor. Each test starts a scene and ticks it once
 * before touching it. Most then pass rings straight to ColIncrease instead of dropping the ball,
 * so the number of landings is exact and no physics is involved. The thresholds are tested from
 * both sides, with the last landing that changes nothing and the first that does. The closing
 * tests cover the coin counter and the sky, which follow pickups and the ball's height instead.
 */
#include "actors/MultiStairBottom.h"
#include "actors/Stair.h"
#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "platform/core/Ui.h"
#include "support/SceneFixture.h"

namespace {

// Makes a level of the wanted length as comma-separated numbers, one for each ring, kept within 0
// to 359. Three rings give "0,47,94", and the ninth number wraps from 376 to 16.
std::string levelOf(int rings) {
    std::string line;
    for (int i = 0; i < rings; ++i) line += (i ? "," : "") + std::to_string((i * 47) % 360);
    return line;
}

}  // namespace

using ClimbTest = SceneFixture;

TEST_F(ClimbTest, LandingsCountScoreAndFillTheBarInWholeSteps) {
    struct Case {
        int rings;
        int landings;
        int height;
    };
    // The bar grows by 800 / rings in whole numbers, once for each landing after the first. With
    // 25 rings the step is 32, so 25 landings give 24 * 32 = 768. With 30 rings the step is cut to
    // 26, and 30 landings give 29 * 26 = 754.
    const Case cases[] = {{25, 1, 0}, {25, 2, 32}, {25, 25, 768}, {30, 2, 26}, {30, 30, 754}};
    for (const Case& c : cases) {
        // The framework sets the fixture up once for the whole test, so each row rebuilds it by
        // hand to start from zero landings.
        TearDown();
        SetUp();
        start({}, {levelOf(c.rings)});
        tick();
        for (int i = 0; i < c.landings; ++i) sc().ColIncrease(stairOf(ring(i)));
        EXPECT_EQ(sc().colCount, c.landings);
        EXPECT_EQ(sc().score, 10 * c.landings);
        EXPECT_EQ(sc().bar->size, glm::vec2(45.0f, static_cast<float>(c.height))) << c.rings << "/" << c.landings;
    }
}

TEST_F(ClimbTest, ALandingOnAStillRingIsTheCheckpoint) {
    start({}, {levelOf(25)});
    tick();
    ASSERT_GT(landOn(ring(0)), 0);
    EXPECT_EQ(sc().colCount, 1);
    const glm::vec3 firstPos = sc().lastPos;
    EXPECT_NEAR(firstPos.y, 2.0f, 1e-4f);
    const glm::quat firstRot = sc().lastRot;

    // A ring that turns by itself counts, but keeps the checkpoint where it was.
    ring(1).getComponent<StairBase>()->rotSpeed = 90.0f;
    // The tower is turned first, so that a checkpoint taken by mistake would show up as a
    // different rotation.
    sc().Cylinder->transform.setEulerAngles({0, 123, 0});
    sc().ColIncrease(stairOf(ring(1)));
    EXPECT_EQ(sc().colCount, 2);
    EXPECT_EQ(sc().lastPos, firstPos);
    EXPECT_EQ(sc().lastRot, firstRot);
}

TEST_F(ClimbTest, FromTheTenthLandingTheOldestRingGoesAndTheFinisherFollows) {
    start({}, {levelOf(25)});
    tick();
    // Nine landings leave all 25 rings in place; the tenth is the first to remove one.
    for (int i = 0; i < 9; ++i) sc().ColIncrease(stairOf(ring(i)));
    EXPECT_EQ(sc().stairs.size(), 25u);
    const float finisherBefore = sc().finisher->transform.position().y;
    sc().ColIncrease(stairOf(ring(9)));
    EXPECT_EQ(sc().stairs.size(), 24u);
    EXPECT_NEAR(sc().finisher->transform.position().y, 3.0f, 1e-5f);
    EXPECT_LT(finisherBefore, 3.0f);
    tick();
    // The two lists differ: stairs shrinks at the landing itself, while stairlist keeps its entry,
    // which reads as false once the object is gone.
    EXPECT_FALSE(sc().stairlist[0]);  // destroyed at the end of that frame
    EXPECT_EQ(sc().finisher->transform.position().x, 0.0f);

    // Past the top of a levelled tower there is nothing left to trim; landings still count.
    for (int i = 10; i < 40; ++i) sc().ColIncrease(stairOf(ring(std::min(i, 24))));
    // Landing 10 leaves 24 rings and landing 34 leaves none, so the last six find the list already
    // empty. No tick runs in that loop, so the removed rings still exist when they are passed in.
    EXPECT_TRUE(sc().stairs.empty());
    EXPECT_EQ(sc().colCount, 40);
}

TEST_F(ClimbTest, EndlessGrowsFromTheFourthLandingAndTrimsFromTheTenth) {
    GameConfig c;
    c.mode = Endless;
    start(c);
    tick();
    StairCreator& s = sc();
    // The first three landings add nothing to the ten rings at the start.
    for (int i = 0; i < 3; ++i) s.ColIncrease(stairOf(*s.stairs[static_cast<std::size_t>(i)]));
    EXPECT_EQ(s.stairs.size(), 10u);
    s.ColIncrease(stairOf(*s.stairs[3]));
    ASSERT_EQ(s.stairs.size(), 11u);
    // Rings stand 2 apart from a lowest one at 2, so the eleventh is at 2 + 10 * 2 = 22.
    EXPECT_NEAR(s.stairs.back()->transform.position().y, 22.0f, 1e-5f);
    for (int i = 4; i < 9; ++i) s.ColIncrease(stairOf(*s.stairs[static_cast<std::size_t>(i)]));
    const float lowest = s.stairs.front()->transform.position().y;
    EXPECT_NEAR(lowest, 2.0f, 1e-5f);
    s.ColIncrease(stairOf(*s.stairs[9]));
    EXPECT_NEAR(s.stairs.front()->transform.position().y, 4.0f, 1e-5f);
    EXPECT_NEAR(s.finisher->transform.position().y, 3.0f, 1e-5f);
    // Landings 4 to 9 add one ring each, from 10 to 16. The tenth adds one and removes one, so the
    // number stays at 16.
    EXPECT_EQ(s.stairs.size(), 16u);
    EXPECT_TRUE(s.bar->size == glm::vec2(45.0f, 0.0f));  // no bar in endless play
}

TEST_F(ClimbTest, TheSafetyFloorRetiresAfterTheTunedLandings) {
    start({}, {levelOf(25)});
    tick();
    StairCreator& s = sc();
    auto* badge = s.secureBar->gameObject().getComponent<engine::Image>();
    const engine::Color fresh = badge->color;
    // Five landings keep the floor and the sixth retires it.
    for (int i = 0; i < 5; ++i) s.ColIncrease(stairOf(ring(i)));
    EXPECT_TRUE(s.MultiStair->activeSelf());
    EXPECT_EQ(badge->color, fresh);
    s.ColIncrease(stairOf(ring(5)));
    EXPECT_FALSE(s.MultiStair->activeSelf());
    EXPECT_EQ(badge->color, engine::Color::grey());
    EXPECT_TRUE(s.secureBar->gameObject().activeSelf());  // shown, greyed
}

TEST_F(ClimbTest, TheSafetyFloorLengthIsCopiedAtSceneStart) {
    // Set before the start, because the scene takes its own secureCount from this value while it
    // starts.
    LocalDBManager::secureCount = 2;
    start({}, {levelOf(25)});
    tick();
    EXPECT_EQ(sc().secureCount, 2);
    // One landing more than the two allowed.
    for (int i = 0; i < 3; ++i) sc().ColIncrease(stairOf(ring(i)));
    EXPECT_FALSE(sc().MultiStair->activeSelf());
}

TEST_F(ClimbTest, AFloorBrokenEarlierIsSkippedWhenTheRunRetiresIt) {
    start({}, {levelOf(25)});
    tick();
    pressStart();
    auto* floor = sc().MultiStair->getComponent<MultiStairBottom>();
    // Three hits break the floor, and after the tick its handle reads as false.
    for (int i = 0; i < 3; ++i) floor->Collide();
    tick();
    EXPECT_FALSE(sc().MultiStair);
    // The sixth landing is the one that retires the floor, so it has to cope with a floor that no
    // longer exists.
    for (int i = 0; i < 6; ++i) sc().ColIncrease(stairOf(ring(i)));
    EXPECT_EQ(sc().colCount, 6);
}

TEST_F(ClimbTest, VsSafetyFloorLeavesPastHalfAndTheRunIsWonPastTheTop) {
    // Find a seed whose VS level has 25 rings.
    for (std::uint64_t seed = 1;; ++seed) {
        // The number of rings depends on the seed and is known only once a scene is up, so each
        // try needs a new one. The limit on the seed keeps the search from running for ever.
        TearDown();
        SetUp();
        GameConfig c;
        c.mode = Multi;
        c.seed = seed;
        start(c, {});
        tick();
        if (sc().maxcount == 25) break;
        ASSERT_LT(seed, 400u) << "no 25-ring level drawn";
    }
    StairCreator& s = sc();
    // Half of 25 is 12.5: landing 12 keeps the floor's badge and landing 13 removes it. Here the
    // badge is hidden, where level play leaves it shown in grey.
    for (int i = 0; i < 12; ++i) s.ColIncrease(stairOf(ring(i)));
    EXPECT_TRUE(s.secureBar->gameObject().activeSelf());
    s.ColIncrease(stairOf(ring(12)));
    EXPECT_FALSE(s.secureBar->gameObject().activeSelf());
    EXPECT_FALSE(s.MultiStair->activeSelf());
    for (int i = 13; i < 25; ++i) s.ColIncrease(stairOf(ring(i)));
    EXPECT_FALSE(s.finish);
    EXPECT_EQ(s.stairs.size(), 25u);  // no trimming in VS play
    // The top ring did not end the run; the stair on the chest does.
    s.ColIncrease(*s.chest->find("stair"));
    EXPECT_TRUE(s.finish);
    EXPECT_TRUE(s.successFinish);
}

TEST_F(ClimbTest, CoinPickupsAddToTheRunsCounter) {
    start({}, {levelOf(25)});
    tick();
    sc().IncreaseCurrentCoin(2);
    EXPECT_EQ(sc().currentCoin_UI->text, "+2");
    // The label shows the running total, 2 + 10, and not the latest pickup.
    sc().IncreaseCurrentCoin(10);
    EXPECT_EQ(sc().currentCoin, 12);
    EXPECT_EQ(sc().currentCoin_UI->text, "+12");
}

TEST_F(ClimbTest, SkyAndStarsFollowTheBallsHeight) {
    start({}, {levelOf(25)});
    tick();
    placeBall(20.0f);
    tick();  // the run controller's tick comes before the ball's: it sees the ball at 20
    const float y = 20.0f;
    // The divisors grow with the tower: 50 is 2 * 25 rings and 37.5 is 1.5 * 25. At height 20 the
    // values are 30 / 50 = 0.6 and 10 / 37.5, about 0.27.
    EXPECT_FLOAT_EQ(sc().topGra->color.a, (y + 10.0f) / 50.0f);
    EXPECT_FLOAT_EQ(sc().stars->color.a, (y - 10.0f) / 37.5f);

    TearDown();
    SetUp();
    GameConfig c;
    c.mode = Endless;
    start(c);
    tick();
    // No rings to measure by: the quotients are infinite and left to the renderer to clamp.
    EXPECT_TRUE(std::isinf(sc().topGra->color.a));
    EXPECT_EQ(sc().scoreText->text, "0");
    sc().ColIncrease(stairOf(*sc().stairs[0]));
    tick();
    EXPECT_EQ(sc().scoreText->text, "10");
}
