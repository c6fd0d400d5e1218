// The VS opponent: one attempt per step at its tuned chance and pace, its ball on its ring and
// its bar, and the loss it brings when it reaches the top ring first.

#include <string>
#include <vector>

#include "RunEndFixture.h"
#include "actors/StairBase.h"
#include "platform/core/Random.h"

using services::AnalyticsRecorder;

class OpponentTest : public RunEndFixture {
protected:
    // A VS run whose opponent sets off on the next frame with these tunables. The player's ball
    // is held still, so only the opponent ends the run.
    void startOpponent(float enemySecond, int enemyChance) {
        ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, false, true}));
        ball().enabled = false;
        LocalDBManager::enemySecond = enemySecond;
        LocalDBManager::enemyChance = enemyChance;
        LocalDBManager::paused = false;
    }

    engine::GameObject* enemyRing() { return sc().enemyBall->parent(); }
    int enemyIndex() {
        for (std::size_t i = 0; i < sc().stairlist.size(); ++i)
            if (sc().stairlist[i].get() == enemyRing()) return static_cast<int>(i);
        return -1;
    }
    float barHeight() { return sc().enemyBar->size.y; }
    int step() { return 800 / sc().maxcount; }

    // Plays until the opponent stands on the ring of that index; the time it got there.
    double playUntilOn(int index, double limit) {
        while (enemyIndex() != index && engine->time() < limit) frame();
        return engine->time();
    }
};

TEST_F(OpponentTest, StepsComeEveryEnemySecondAndAnythingAboveTenReadsAsOneAndAHalf) {
    struct Case {
        float enemySecond, step;
    };
    const Case cases[] = {{12.0f, 1.5f}, {10.01f, 1.5f}, {10.0f, 10.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.enemySecond);
        quit();
        ASSERT_NO_FATAL_FAILURE(startOpponent(c.enemySecond, 100));
        frame();
        EXPECT_TRUE(sc().enemyBar->gameObject().activeSelf());
        const double first = playUntilOn(0, 30.0);
        const double second = playUntilOn(1, first + 30.0);
        const double third = playUntilOn(2, second + 30.0);
        EXPECT_NEAR(second - first, c.step, 1.0 / 60.0 + 1e-6);
        EXPECT_NEAR(third - second, c.step, 1.0 / 60.0 + 1e-6);
        EXPECT_EQ(linesLogged("enemy cannot jump"), 0);
    }
}

TEST_F(OpponentTest, ItStandsOnItsRingTurnsWithTheTowerAndItsBarShowsTheRingItTries) {
    ASSERT_NO_FATAL_FAILURE(startOpponent(0.5f, 100));
    frame();
    EXPECT_EQ(barHeight(), 0.0f);  // trying the bottom ring
    playUntilOn(0, 5.0);
    EXPECT_EQ(sc().enemyBall->transform.localPosition(), glm::vec3(0.0f, 0.3f, 1.6f));
    playUntilOn(3, 10.0);
    EXPECT_EQ(barHeight(), static_cast<float>(3 * step()));
    const glm::vec3 before = sc().enemyBall->transform.position();
    sc().Cylinder->transform.setEulerAngles({0, sc().Cylinder->transform.eulerAngles().y + 90.0f, 0});
    const glm::vec3 after = sc().enemyBall->transform.position();
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(after.x, after.z)), 1.6f, 1e-3f);
    EXPECT_GT(glm::length(after - before), 2.0f);  // a quarter turn about the axis
}

TEST_F(OpponentTest, AtChanceZeroItKeepsTryingTheBottomRingEveryHalfStep) {
    ASSERT_NO_FATAL_FAILURE(startOpponent(1.0f, 0));
    play(5.05);
    EXPECT_EQ(enemyIndex(), -1);
    EXPECT_FALSE(sc().finish);
    EXPECT_EQ(barHeight(), 0.0f);
    // One attempt every half second: at 0, 0.5, ... 5.0.
    EXPECT_EQ(linesLogged("enemy cannot jump"), 10);
    int attempts = 0;
    for (const auto& line : log.lines()) attempts += line.text.starts_with("move enemy: ") ? 1 : 0;
    EXPECT_EQ(attempts, 11);
}

TEST_F(OpponentTest, ADrawEqualToTheChanceIsAMiss) {
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        quit();
        ASSERT_NO_FATAL_FAILURE(startOpponent(1.0f, 0));
        // The first draw of the opponent, known in advance from the same seed.
        engine->random().seed(99);
        engine::Random probe(99);
        const int r = probe.rangeInt(0, 100);
        LocalDBManager::enemyChance = r + extra;
        frame();
        EXPECT_EQ(linesLogged("move enemy: " + std::to_string(r)), 1);
        EXPECT_EQ(enemyIndex(), extra ? 0 : -1);
    }
}

TEST_F(OpponentTest, TheAttemptAtTheTopRingEndsTheRunInALossBeforeItsDraw) {
    ASSERT_NO_FATAL_FAILURE(startOpponent(0.05f, 100));
    const int top = sc().maxcount - 1;
    playUntilOn(top - 1, 60.0);
    EXPECT_FALSE(sc().finish);  // the attempt at the ring below the top does not end the run
    log.clear();
    while (!sc().finish && engine->time() < 60.0) frame();
    ASSERT_TRUE(sc().finish);
    EXPECT_FALSE(sc().successFinish);
    EXPECT_EQ(tallyOnDisk().vslost, 1);
    EXPECT_EQ(barHeight(), static_cast<float>(top * step()));
    // The end is saved first, then the attempt draws.
    ASSERT_EQ(savesOf("/vss_test_v1.dat"), 1);
    std::size_t saved = 0, drawn = 0;
    for (std::size_t i = 0; i < log.lines().size(); ++i) {
        if (log.lines()[i].text == "data written" && !saved) saved = i;
        if (log.lines()[i].text.starts_with("move enemy: ")) drawn = i;
    }
    EXPECT_LT(saved, drawn);
    EXPECT_TRUE(shown(sc().levelEndFailUI));
    EXPECT_EQ(analytics->named("Multi_Failed").size(), 1u);
}

TEST_F(OpponentTest, AttemptsAtTheTopAfterTheLossCountNoFurtherLoss) {
    // At chance 0 the opponent tries the top ring again every half step, each attempt reporting
    // the loss; the run counts it once. The player's own fall first makes no difference.
    for (bool playerFellFirst : {false, true}) {
        SCOPED_TRACE(playerFellFirst);
        quit();
        ASSERT_NO_FATAL_FAILURE(startOpponent(0.1f, 0));
        sc().stairlist[0]->getComponent<StairBase>()->id = sc().maxcount - 1;
        if (playerFellFirst) sc().EndGame(false);
        play(3.0);
        EXPECT_GE(linesLogged("enemy cannot jump"), 50);
        EXPECT_EQ(tallyOnDisk().vslost, 1);
        EXPECT_EQ(tallyOnDisk().vswin, 0);
        EXPECT_EQ(analytics->named("Multi_Failed").size(), 1u);
        EXPECT_EQ(analytics->named("Multi_End").size(), 1u);
        EXPECT_EQ(savesOf("/vss_test_v1.dat"), 1);
    }
}

TEST_F(OpponentTest, APlayersWinStopsItAtItsNextStepWithoutAnotherMove) {
    ASSERT_NO_FATAL_FAILURE(startOpponent(1.0f, 100));
    playUntilOn(1, 10.0);
    play(0.2);  // waiting on ring 1
    sc().EndGame(true);
    EXPECT_FALSE(sc().enemyStarted);
    frame();
    // The win lets a second routine start; it shows the bar at the bottom and ends at once.
    EXPECT_TRUE(sc().enemyStarted);
    EXPECT_EQ(barHeight(), 0.0f);
    play(1.5);
    EXPECT_EQ(enemyIndex(), 1);
    // The first routine sets the bar to the ring it would try before it ends.
    EXPECT_EQ(barHeight(), static_cast<float>(2 * step()));
    EXPECT_EQ(tallyOnDisk().vswin, 1);
    EXPECT_EQ(tallyOnDisk().vslost, 0);
    play(10.0);
    EXPECT_EQ(enemyIndex(), 1);
}
