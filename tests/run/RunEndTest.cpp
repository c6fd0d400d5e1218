// How a run ends in each game type: what is logged and in what order, what is saved, what the
// result screens say, and the coins paid into the wallet one by one.

#include <cmath>
#include <string>
#include <vector>

#include "RunEndFixture.h"
#include "actors/Stair.h"
#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"

using services::AnalyticsRecorder;
using services::EventParameter;

namespace {

using Event = AnalyticsRecorder::Event;

std::string text(const engine::Ref<engine::TextLabel>& label) { return label ? label->text : "<none>"; }

}  // namespace

using RunEndTest = RunEndFixture;

// Sets the two counters by hand and calls Percentage() directly, so no tower has to be climbed for
// a case.
TEST_F(RunEndTest, TheShareOfTheTowerClimbedIsTakenIn32BitFloatsAndReadsNoLessThanNothing) {
    ASSERT_NO_FATAL_FAILURE(startRun({}));
    struct Case {
        int colCount, maxcount, percent;
    };
    // The expected values follow (colCount - 1) / maxcount * 100, cut to a whole number: 13 of 25
    // gives 12 / 25, or 48. For 54 of 100, 0.53 as a 32-bit float times 100 comes to just under 53
    // and is cut to 52; 60 of 100 gives 58 the same way. Doubles or rounding would break these
    // two. A colCount of 0 would give -4 and a maxcount of 0 would divide by zero; both read 0.
    const Case cases[] = {{1, 25, 0},    {13, 25, 48}, {54, 100, 52}, {60, 100, 58}, {25, 25, 96},
                          {26, 25, 100}, {0, 25, 0},   {2, 3, 33},    {5, 0, 0}};
    for (const Case& c : cases) {
        sc().colCount = c.colCount;
        sc().maxcount = c.maxcount;
        EXPECT_EQ(sc().Percentage(), c.percent) << c.colCount << "/" << c.maxcount;
    }
}

// The level advances between the first two events, so they carry different ids: winning level
// index 0 logs Level_Completed with "1" and Level_End with "2". On index 149 there is nothing to
// advance to, and both say "150".
TEST_F(RunEndTest, AWonLevelIsLoggedAdvancedAndSavedBeforeItsFinish) {
    struct Case {
        int level;
        std::string completedId, endId;
        int saved;
        std::string nextName;
    };
    // 150 shipped levels: on the last one the player stays and plays it again.
    const Case cases[] = {
        {0, "1", "2", 1, "Level 2"}, {148, "149", "150", 149, "Level 150"}, {149, "150", "150", 149, "Level 150"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({Levels, c.level}));
        sc().currentCoin = 12;
        sc().EndGame(true);
        EXPECT_EQ(analytics->events(),
                  (std::vector<Event>{
                      {"Level_Completed",
                       {{"level_id", c.completedId}, {"coin_count_str", "12"}, {"coin_count_int", 12}, {"chest", 0}}},
                      {"Level_End", {{"level_id", c.endId}, {"completed", 1}}},
                      {"Game_Played", {{"level_type", "0"}}}}));
        EXPECT_EQ(LevelManager::levelId, c.saved);
        // Read from disk before a single frame has passed: EndGame itself must write the advanced
        // level, not the later payout.
        EXPECT_EQ(lastLevelOnDisk().levelId, c.saved);
        EXPECT_TRUE(sc().finish);
        EXPECT_TRUE(sc().successFinish);
        EXPECT_EQ(sc().finishAudio->playCount, 1);
        EXPECT_FALSE(shown(sc().levelEndFailUI));

        // Two seconds cover the 0.4 s wait, about a second of paying and the 0.3 s before the
        // screen.
        play(2.0);  // the payout, then the success screen
        ASSERT_TRUE(shown(sc().levelEndSuccessUI));
        // The screen names the level that comes next, not the one just won, because levelId has
        // already moved on.
        EXPECT_EQ(text(sc().levelName_levelEndSuccessUI), c.nextName);
        // A fresh save holds 50 coins, and the run's 12 come on top.
        EXPECT_EQ(walletOnDisk(), 62);
    }
}

TEST_F(RunEndTest, ALostLevelShowsHowFarTheBallGotAndPaysNothing) {
    struct Case {
        int level, colCount, maxcount;
        std::string percent, name;
    };
    // The percentage follows the same rule as Percentage(): 13 of 25 shows 48%, and a ball that
    // has passed nothing shows 0% instead of a negative share. The name is the level index plus
    // one.
    const Case cases[] = {{4, 1, 25, "0%", "Level 5"},
                          {0, 13, 25, "48%", "Level 1"},
                          {9, 54, 100, "52%", "Level 10"},
                          {0, 0, 25, "0%", "Level 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent + " " + c.name);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({Levels, c.level}));
        sc().colCount = c.colCount;
        sc().maxcount = c.maxcount;
        sc().currentCoin = 30;
        sc().EndGame(false);
        EXPECT_TRUE(shown(sc().levelEndFailUI));
        EXPECT_EQ(text(sc().percentage_levelEndFailUI), c.percent);
        EXPECT_EQ(text(sc().levelName_levelEndFailUI), c.name);
        // A loss does not advance the level, so both events carry the same id, unlike after a win.
        const std::string id = std::to_string(c.level + 1);
        EXPECT_EQ(
            analytics->events(),
            (std::vector<Event>{
                {"Level_Failed", {{"level_id", id}, {"coin_count_str", "30"}, {"coin_count_int", 30}, {"chest", 0}}},
                {"Level_End", {{"level_id", id}, {"completed", 0}}},
                {"Game_Played", {{"level_type", "0"}}}}));
        // Longer than a whole payout with its success screen, so coins paid by mistake would have
        // landed by now.
        play(3.0);
        // The coins stay with the run, to be paid only if it resumes and wins.
        EXPECT_EQ(sc().currentCoin, 30);
        // startRun clears the log after launching, so the saves made by the launch itself do not
        // count here.
        EXPECT_EQ(savesLogged(), std::vector<std::string>{});
        EXPECT_EQ(walletOnDisk(), 50);
        // The level under test was set in memory only, so the record still holds the launch's 0. A
        // missing record would read as -1.
        EXPECT_EQ(lastLevelOnDisk().levelId, 0);
        EXPECT_FALSE(shown(sc().levelEndSuccessUI));
        EXPECT_FALSE(sc().successFinish);
    }
}

// Follows one payout from EndGame to the success screen, checking the counter on each frame and
// the wallet file at the end.
TEST_F(RunEndTest, TheCoinsArePaidOneByOneInAboutASecondWhileTheCounterCountsDown) {
    struct Case {
        int coins;
    };
    // One coin, a frame's worth, and far more coins than frames in a second.
    for (const Case c : {Case{1}, Case{60}, Case{510}}) {
        SCOPED_TRACE(c.coins);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({}));
        sc().IncreaseCurrentCoin(c.coins);
        auto& coinSound = *sc().currentCoin_UI->gameObject().getComponent<engine::AudioSource>();
        const double end = engine->time();
        sc().EndGame(true);
        // oldCurrentCoin keeps the full amount while currentCoin counts down; the coin boost needs
        // it after the counter has reached zero.
        EXPECT_EQ(sc().oldCurrentCoin, c.coins);

        play(0.38);  // the payout waits 0.4 s
        EXPECT_EQ(sc().currentCoin, c.coins);
        EXPECT_EQ(coinSound.playCount, 0);
        std::vector<int> counter;
        // The cleared text marks the end of the payout. The limit of 5 s of game time turns a
        // counter that never clears into a failure instead of an endless loop.
        while (!sc().currentCoin_UI->text.empty() && engine->time() < end + 5.0) {
            frame();
            // The text has the form "+12", so the sign is dropped before parsing. The frame that
            // clears the text is not recorded, as an empty string cannot be parsed.
            if (!sc().currentCoin_UI->text.empty()) counter.push_back(std::stoi(sc().currentCoin_UI->text.substr(1)));
        }
        const double paidIn = engine->time() - end - 0.4;
        // One sound covers the whole payout, however many coins it has.
        EXPECT_EQ(coinSound.playCount, 1);
        // The duration does not depend on the amount: 1 coin and 510 coins both take about a
        // second. The range leaves room for whole frames.
        EXPECT_GE(paidIn, 0.95);
        EXPECT_LE(paidIn, 1.1);
        ASSERT_FALSE(counter.empty());
        EXPECT_EQ(counter.back(), 0);  // "+0" before the counter clears
        // Equal neighbours are allowed, since a single coin leaves the counter unchanged for many
        // frames. With 510 coins the value drops by several in one frame.
        for (std::size_t i = 1; i < counter.size(); ++i) EXPECT_LE(counter[i], counter[i - 1]);
        EXPECT_EQ(savesOf("/ccs_test_v1.dat"), c.coins);  // every coin saved as it lands
        EXPECT_EQ(walletOnDisk(), 50 + c.coins);
        EXPECT_EQ(linesLogged("coincount" + std::to_string(50 + c.coins)), 1);

        // The success screen comes 0.3 s after the counter clears.
        play(0.28);
        // 0.28 s runs as 17 frames, or 0.283 s, just short of the 0.3 s; the next call adds three
        // frames and reaches 0.333 s.
        EXPECT_FALSE(shown(sc().levelEndSuccessUI));
        play(0.04);
        EXPECT_TRUE(shown(sc().levelEndSuccessUI));
        EXPECT_TRUE(sc().endShown());
    }
}

// With no coins the paying second is skipped: the counter is clear right after the 0.4 s wait and
// the screen follows 0.3 s later, so 0.75 s is enough to see it.
TEST_F(RunEndTest, AnEmptyPayoutIsSilentAndTheBoostAfterItPaysFiftyButLogsNothingTripled) {
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, true}));
    auto& coinSound = *sc().currentCoin_UI->gameObject().getComponent<engine::AudioSource>();
    sc().EndGame(true);
    play(0.45);
    EXPECT_EQ(coinSound.playCount, 0);
    EXPECT_EQ(sc().currentCoin_UI->text, "");
    play(0.3);
    ASSERT_TRUE(shown(sc().levelEndSuccessUI));
    // With a rewarded ad ready the boost button takes the place of the next button, until
    // CoinBoost() swaps them back.
    EXPECT_TRUE(shown(successScreen().coinButton));
    EXPECT_FALSE(shown(successScreen().nextButton));

    analytics->clear();
    sc().CoinBoost();
    EXPECT_EQ(ads->rewardedShown, 1);
    EXPECT_FALSE(shown(successScreen().coinButton));
    EXPECT_TRUE(shown(successScreen().nextButton));
    play(0.75);
    // Three times nothing would pay nothing, so an empty run gets a flat 50 on top of the starting
    // 50. The event still reports the tripled amount, which is 0.
    EXPECT_EQ(walletOnDisk(), 100);
    EXPECT_EQ(coinSound.playCount, 1);
    EXPECT_EQ(analytics->named("CoinBoost"), (std::vector<Event>{{"CoinBoost", {{"coin_amount", 0}}}}));
    EXPECT_EQ(sc().currentCoin_UI->text, "");  // the boost leaves the counter alone
}

TEST_F(RunEndTest, AVsWinWaitsForTheChestTapWhoseFiftyCoinsTheBoostTriples) {
    // The opponent is held back, so it cannot end the run before the test does.
    ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, true, true}));
    sc().IncreaseCurrentCoin(4);
    sc().EndGame(true);
    ASSERT_TRUE(shown(sc().tapToCollect_chestTap));
    // Far longer than an ordinary payout, to show that the tap and not a timer releases the coins.
    play(5.0);
    EXPECT_EQ(walletOnDisk(), 50);  // nothing until the tap
    EXPECT_TRUE(sc().chestExists);
    EXPECT_FALSE(sc().endShown());

    tap();
    EXPECT_FALSE(sc().chestExists);
    EXPECT_FALSE(shown(sc().tapToCollect_chestTap));
    EXPECT_EQ(sc().chest->getComponent<engine::Animator>()->state, "chest_open");
    EXPECT_EQ(sc().chest->getComponent<engine::AudioSource>()->playCount, 1);
    // The chest adds its 50 to the 4 coins of the run. oldCurrentCoin must take the new total too,
    // because the boost triples that figure.
    EXPECT_EQ(sc().currentCoin_UI->text, "+54");
    EXPECT_EQ(sc().oldCurrentCoin, 54);
    tap();  // a second tap opens nothing
    EXPECT_EQ(sc().chest->getComponent<engine::Animator>()->playCount, 1);

    // The two taps took four frames, so this ends about 2.37 s after the first tap began, still
    // inside the wait. The next 1.6 s go past the wait and the second of paying.
    play(2.3);
    EXPECT_EQ(walletOnDisk(), 50);  // the payout waits 2.5 s after the tap
    play(1.6);
    EXPECT_EQ(walletOnDisk(), 104);
    play(0.4);
    ASSERT_TRUE(shown(sc().levelEndSuccessUI));
    EXPECT_EQ(text(sc().percentage_levelEndSuccessUI), "You win!");
    EXPECT_EQ(text(sc().levelName_levelEndSuccessUI), "VS Mode!");

    analytics->clear();
    sc().CoinBoost();
    play(0.8);
    // The boost adds three times 54, or 162, to the 104 already paid.
    EXPECT_EQ(walletOnDisk(), 104 + 162);
    EXPECT_EQ(analytics->named("CoinBoost"), (std::vector<Event>{{"CoinBoost", {{"coin_amount", 162}}}}));
}

TEST_F(RunEndTest, AnEndlessEndKeepsTheBestScoreAndPaysWhileItsScreenIsUp) {
    struct Case {
        int best, score, kept;
        int saves;  // of the last-level record
    };
    // A score equal to the best is written again, while a lower one is not: 300 against 300 saves
    // once, 299 against 300 not at all. A first score of 0 therefore still creates a save.
    const Case cases[] = {{300, 299, 300, 0}, {300, 300, 300, 1}, {300, 301, 301, 1}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({Endless}));
        // The best score is set in memory only. The file holds it only if EndGame saves, which is
        // why the disk check below depends on the expected number of saves.
        LocalDBManager::lastLevel->store->endlessScore = c.best;
        sc().score = c.score;
        sc().IncreaseCurrentCoin(20);
        sc().EndGame(true);  // endless play only ever fails
        EXPECT_EQ(analytics->events(),
                  (std::vector<Event>{
                      {"Level_Endless", {{"coin_count_str", "20"}, {"coin_count_int", 20}, {"score", c.score}}},
                      {"Game_Played", {{"level_type", "1"}}}}));
        EXPECT_FALSE(sc().successFinish);
        EXPECT_TRUE(shown(sc().levelEndEndlessUI));
        EXPECT_FALSE(sc().scoreText->enabled);
        EXPECT_EQ(text(sc().highScoreText), "High Score: " + std::to_string(c.kept));
        EXPECT_EQ(text(sc().lastScoreText), std::to_string(c.score));
        EXPECT_EQ(savesOf("/lls_test_v1.dat"), c.saves);
        if (c.saves) {
            EXPECT_EQ(lastLevelOnDisk().endlessScore, c.kept);
        }
        EXPECT_FALSE(sc().endShown());  // the coins are still on their way
        // The 20 coins are in by 1.3 s, sooner than a won level's wait and paying second would
        // allow.
        play(1.3);
        EXPECT_EQ(walletOnDisk(), 70);
        EXPECT_TRUE(sc().endShown());
        // In level play the success screen would follow 0.3 s after the coins; an endless end must
        // stay on its own screen.
        play(1.0);
        EXPECT_FALSE(shown(sc().levelEndSuccessUI));
    }
}

TEST_F(RunEndTest, AVsResultIsCountedSavedAndLoggedWithWinsByLosses) {
    struct Case {
        int wins, losses;
        bool success;
        int winsAfter, lossesAfter, quotient;
    };
    // The quotient is whole wins divided by whole losses, both taken after this result is counted:
    // 6 and 2 with a win become 7 / 2, or 3. Without losses it is 0 instead of a division by zero.
    // "winpercentage" carries this quotient, not a percentage.
    const Case cases[] = {{0, 0, true, 1, 0, 0}, {6, 2, true, 7, 2, 3}, {0, 0, false, 0, 1, 0}, {5, 1, false, 5, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wins) + "/" + std::to_string(c.losses) + (c.success ? " won" : " lost"));
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, false, true}));
        *LocalDBManager::vsStat->store = {c.wins, c.losses};
        LocalDBManager::enemySecond = 1.5f;
        LocalDBManager::enemyChance = 85;
        sc().IncreaseCurrentCoin(6);
        sc().EndGame(c.success);
        // Read straight after EndGame with no frame between, so the tally has to be on disk by the
        // time the call returns.
        const VSStat tally = tallyOnDisk();
        EXPECT_EQ(tally.vswin, c.winsAfter);
        EXPECT_EQ(tally.vslost, c.lossesAfter);
        // The id comes from the level the scene is running, and both events use it even after a
        // win, as VS play does not advance the level between them.
        const std::string id = std::to_string(sc().activeLevelId + 1);
        const std::vector<EventParameter> result = {
            {"level_id", id},       {"coin_count_str", "6"}, {"coin_count_int", 6},        {"chest", 1},
            {"enemySecond", "1.5"}, {"enemyChance", "85"},   {"winpercentage", c.quotient}};
        EXPECT_EQ(analytics->events(), (std::vector<Event>{{c.success ? "Multi_Completed" : "Multi_Failed", result},
                                                           {"Multi_End",
                                                            {{"level_id", id},
                                                             {"completed", c.success ? 1 : 0},
                                                             {"enemySecond", "1.5"},
                                                             {"enemyChance", "85"},
                                                             {"winpercentage", c.quotient}}},
                                                           {"Game_Played", {{"level_type", "2"}}}}));
        // A loss shows its screen at once, while a win first puts up the chest prompt.
        EXPECT_EQ(shown(sc().levelEndFailUI), !c.success);
        EXPECT_EQ(shown(sc().tapToCollect_chestTap), c.success);
        if (!c.success) {
            EXPECT_EQ(text(sc().percentage_levelEndFailUI), "You lost :(");
            EXPECT_EQ(text(sc().levelName_levelEndFailUI), "VS Mode!");
        }
    }
}

// Events, saves and level are compared before and after the second call, so that a repeated end
// cannot log twice, advance twice or turn a loss into a win.
TEST_F(RunEndTest, AnEndedRunTakesNoFurtherEndUntilAContinueResumesIt) {
    struct Case {
        int type;
        bool first, second;
    };
    const Case cases[] = {{Levels, false, false}, {Levels, true, false}, {Levels, false, true},  {Multi, false, false},
                          {Multi, true, false},   {Multi, false, true},  {Endless, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.first ? " won" : " lost") + (c.second ? " then won" : " then lost"));
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({c.type, 3, false, true}));
        sc().score = 40;
        sc().EndGame(c.first);
        const std::vector<Event> events = analytics->events();
        const int level = LevelManager::levelId;
        // Drops the saves of the first end, so whatever is logged from here on belongs to the
        // second.
        log.clear();
        sc().EndGame(c.second);
        EXPECT_EQ(analytics->events(), events);
        EXPECT_EQ(savesLogged(), std::vector<std::string>{});
        // Winning index 3 moves the level to 4; a second end must not move it to 5.
        EXPECT_EQ(LevelManager::levelId, level);
        EXPECT_EQ(sc().successFinish, c.first && c.type != Endless);
    }

    // A continued run can end again, and that end counts.
    quit();
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 3, true}));
    sc().EndGame(false);
    sc().Continue();
    frame();
    ASSERT_FALSE(sc().finish);
    analytics->clear();
    sc().EndGame(false);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"Level_Failed", "Level_End", "Game_Played"}));
}

// Builds a checkpoint by hand, turns the tower away from it, then fails and continues. What comes
// back must be the checkpoint's state, not the state at the moment of failing.
TEST_F(RunEndTest, AContinuePutsTheBallBackAboveItsCheckpointWithTheTowerAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, true}));
    engine::GameObject& ring = *sc().stairlist[3];
    // Turning the tower by the negative of the ring's own angle brings that ring's stair to angle
    // 0, into the ball's column.
    sc().Cylinder->transform.setEulerAngles({0, -ring.transform.localEulerAngles().y, 0});
    ring.find("stair")->getComponent<Stair>()->finished = true;
    // Called directly in place of a landing: it counts the ring, bringing colCount to 1, and
    // records the position and turn that Continue() later restores.
    sc().ColIncrease(*ring.find("stair"));
    const glm::quat checkpointTurn = sc().Cylinder->transform.rotation();
    // Any angle clearly different from the checkpoint's will do; without it the rotation check
    // below could pass with nothing restored.
    sc().Cylinder->transform.setEulerAngles({0, 77, 0});
    const float x = sc().ball->transform.position().x;
    sc().currentCoin = 8;
    sc().EndGame(false);
    // With an ad ready the continue button stands in for the restart button, which returns once
    // the offer is used.
    EXPECT_TRUE(shown(failScreen().continueButton));
    EXPECT_FALSE(shown(failScreen().restartButton));

    sc().Continue();
    EXPECT_EQ(ads->rewardedShown, 1);
    EXPECT_FALSE(shown(failScreen().continueButton));  // the offer goes at once
    EXPECT_TRUE(shown(failScreen().restartButton));
    frame();  // the ad's completion comes through the main thread
    EXPECT_FALSE(sc().finish);
    EXPECT_FALSE(shown(sc().levelEndFailUI));
    EXPECT_FALSE(shown(sc().endGame));
    // The tolerance leaves room for what the ball moves in the frame that resumes the run.
    EXPECT_NEAR(sc().ball->transform.position().y, sc().lastPos.y + 0.3f, 0.05f);
    EXPECT_EQ(sc().ball->transform.position().x, x);
    EXPECT_EQ(sc().Cylinder->transform.rotation(), checkpointTurn);
    EXPECT_EQ(sc().colCount, 1);
    // The 8 coins stay in the run and out of the wallet, since a lost level pays nothing.
    EXPECT_EQ(sc().currentCoin, 8);
    EXPECT_EQ(walletOnDisk(), 50);

    // The second failure of the scene offers no continue, ad or not.
    sc().EndGame(false);
    EXPECT_TRUE(shown(sc().levelEndFailUI));
    EXPECT_FALSE(shown(failScreen().continueButton));
    EXPECT_TRUE(shown(failScreen().restartButton));
    EXPECT_FALSE(failScreen().start);
}

// Unlike a lost level, an endless end has already paid its coins and saved its score. Resuming
// must not undo either, nor restart the score from zero.
TEST_F(RunEndTest, AnEndlessContinueGivesTheScoreBackAndKeepsWhatTheEndPaid) {
    ASSERT_NO_FATAL_FAILURE(startRun({Endless, 0, true}));
    sc().score = 120;
    sc().IncreaseCurrentCoin(10);
    sc().EndGame(false);
    play(1.5);
    EXPECT_EQ(walletOnDisk(), 60);
    sc().Continue();
    frame();
    EXPECT_FALSE(sc().finish);
    EXPECT_TRUE(sc().scoreText->enabled);
    EXPECT_FALSE(shown(sc().levelEndEndlessUI));
    EXPECT_EQ(lastLevelOnDisk().endlessScore, 120);
    EXPECT_EQ(sc().score, 120);
}

// Calls the reward callbacks directly, without an ad, in states where there is nothing to reward.
TEST_F(RunEndTest, RewardsForNoRunThatCanTakeThemChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, true}));
    sc().Cylinder->transform.setEulerAngles({0, 40, 0});
    const glm::quat turned = sc().Cylinder->transform.rotation();
    sc().ContinueCallBack();  // nothing has ended: the tower stays where the player turned it
    sc().CoinBoostCallBack();
    play(1.0);
    EXPECT_FALSE(sc().finish);
    EXPECT_EQ(sc().Cylinder->transform.rotation(), turned);
    EXPECT_EQ(walletOnDisk(), 50);
    EXPECT_TRUE(analytics->named("CoinBoost").empty());
    // One error for each refused callback: a refusal is logged, not passed over in silence.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 2);

    // A failed run takes no coin boost either.
    sc().EndGame(false);
    sc().CoinBoostCallBack();
    play(1.0);
    EXPECT_EQ(walletOnDisk(), 50);
}

TEST_F(RunEndTest, RetryAndNextApplyThePacingRuleThenReload) {
    struct Case {
        int type;
        bool next;
        int secondsAfterLaunch;
        int interstitials;
    };
    // The pacing clock starts at the launch's first scene start; the interval is 60 s.
    const Case cases[] = {{Levels, false, 60, 0},
                          {Levels, false, 61, 1},
                          {Levels, true, 60, 0},
                          {Levels, true, 61, 1},
                          {Multi, false, 61, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.next ? " next " : " retry ") + std::to_string(c.secondsAfterLaunch));
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({c.type, 2}));
        // Cleared first, so that finding it true afterwards can only be the doing of the restart.
        LocalDBManager::firstStart = false;
        engine->clock().set(kLaunchTime + std::chrono::seconds(c.secondsAfterLaunch));
        const int loads = engine->sceneLoads();
        // Differs from both the launched level and the 0 on disk, which tells the two paths apart
        // below: next saves the 5, retry leaves the record alone.
        LevelManager::levelId = 5;  // as a won level leaves it
        if (c.next)
            sc().NextLevel();
        else
            sc().RestartLevel();
        EXPECT_EQ(analytics->events(),
                  (std::vector<Event>{{"Button_Clicked", {{"button_name", c.next ? "next_level" : "restart_level"}}}}));
        EXPECT_EQ(ads->interstitialsShown, c.interstitials);
        if (!c.next) {
            EXPECT_TRUE(log.contains("2024-03-10"));  // the stored pacing time, read back
        }
        EXPECT_EQ(lastLevelOnDisk().levelId, c.next ? 5 : 0);
        // A VS retry returns to the paused state before a start, with firstStart set again; level
        // play goes straight on.
        EXPECT_EQ(LocalDBManager::paused, c.type == Multi);
        EXPECT_EQ(LocalDBManager::firstStart, c.type == Multi);
        frame();
        EXPECT_EQ(engine->sceneLoads(), loads + 1);
    }
}

TEST_F(RunEndTest, LeavingWhileCoinsAreStillCountingPaysThemAll) {
    // An endless end pays out while its screen is up, and a boost runs on the success screen: a
    // quick retry or next must not lose what is still on its way.
    ASSERT_NO_FATAL_FAILURE(startRun({Endless}));
    sc().IncreaseCurrentCoin(40);
    sc().EndGame(false);
    play(0.5);
    const int paidSoFar = walletOnDisk() - 50;
    // Both bounds are needed: the restart has to fall in the middle of the payout, or the final 90
    // would prove nothing about coins still on their way.
    EXPECT_GT(paidSoFar, 0);
    EXPECT_LT(paidSoFar, 40);
    sc().RestartLevel();
    play(0.5);
    EXPECT_EQ(walletOnDisk(), 90);

    quit();
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, true}));
    sc().IncreaseCurrentCoin(10);
    sc().EndGame(true);
    play(2.0);
    ASSERT_TRUE(shown(sc().levelEndSuccessUI));
    sc().CoinBoost();
    play(0.3);
    // The win has brought the wallet to 60 and the boost owes 30 more, so anything under 90 means
    // that some are still due when NextLevel() is called.
    EXPECT_LT(walletOnDisk(), 90);
    sc().NextLevel();
    play(0.5);
    EXPECT_EQ(walletOnDisk(), 90);  // 50 + 10 + 30
}

TEST_F(RunEndTest, LongDropsInVsPlayAreCaughtByWhatLiesBelowHoweverFast) {
    // In VS play the finisher stays at the foot of the tower, so a ball that misses from high up
    // falls a long way onto it: faster than its own thickness in one tick.
    struct Case {
        float height;  // of the drop, as a share of the top ring's (the chest above catches the ball)
        float speed;   // downward, at the drop
    };
    // The lower the drop starts, the faster it is, so that short falls too reach the finisher at
    // high speed.
    const Case cases[] = {{1.0f, 0.0f}, {0.95f, -20.0f}, {0.5f, -45.0f}, {0.2f, -80.0f}, {0.05f, -150.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, false, true}));
        // Past half the tower the safety floor is gone; the tower turned where no stair lies in
        // the ball's column, or those rings out of the way.
        sc().MultiStair->setActive(false);
        // Stays at -1 until a suitable turn is found; the search stops at the first one.
        float clearYaw = -1.0f;
        for (int yaw = 0; yaw < 360 && clearYaw < 0.0f; yaw += 5) {
            bool clear = true;
            for (const engine::ObjectRef& ring : sc().stairlist) {
                const float a =
                    std::fmod(std::fabs(static_cast<float>(yaw) + ring->transform.localEulerAngles().y), 360.0f);
                // A stair within 50 degrees of angle 0, on either side, counts as being in the
                // ball's column. A ring at 200 is clear with the tower at 30 (230), but not at
                // 170, where 370 wraps round to 10. The turn has to suit every ring at once.
                clear = clear && a > 50.0f && a < 310.0f;
            }
            if (clear) clearYaw = static_cast<float>(yaw);
        }
        // With no turn that clears the whole tower, the rings are switched off instead, so the
        // fall is unobstructed either way.
        if (clearYaw < 0.0f)
            for (const engine::ObjectRef& ring : sc().stairlist) ring->setActive(false);
        else
            sc().Cylinder->transform.setEulerAngles({0.0f, clearYaw, 0.0f});
        const glm::vec3 p = sc().ball->transform.position();
        // The top ring's height is taken as 2 * maxcount, so with 25 rings a share of 0.5 starts
        // the ball at 25. x and z stay, which keeps it in the column that was cleared.
        sc().ball->transform.setPosition({p.x, 2.0f * static_cast<float>(sc().maxcount) * c.height, p.z});
        ball().speed = c.speed;
        int ticks = 0;
        // The limit ends the loop for a ball that falls past everything, and the check on finish
        // then reports it.
        while (!sc().finish && ticks < 2000) {
            tick();
            ++ticks;
        }
        EXPECT_TRUE(sc().finish);
        EXPECT_FALSE(sc().successFinish);
        EXPECT_EQ(tallyOnDisk().vslost, 1);
        // A finished run alone would not show where the ball ended up; it must also have been
        // stopped at the finisher and not well below it.
        EXPECT_GT(sc().ball->transform.position().y, sc().finisher->transform.position().y - 0.5f);
    }
}
