// The result screens' offers: what each shows by game type and ad readiness, the countdown that
// brings the plain button at 0.15 and closes the offer when full, the VS statistics and the
// review prompt.

#include <string>

#include "levels/VSModeStat.h"
#include "run/RunEndFixture.h"

namespace {

enum class Screen { Fail, Endless, Success };

const char* nameOf(Screen s) { return s == Screen::Fail ? "fail" : s == Screen::Endless ? "endless" : "success"; }

}  // namespace

// Lets one test body drive all three screens by mapping a Screen to its objects. The fail and
// endless screens share the continue and restart members, while the success screen has its own
// coin and next members, so each helper first separates success from the other two.
class LevelEndScreensTest : public RunEndFixture {
protected:
    // Ends the run so that the screen shows, then lets its scene start run.
    void showScreen(Screen s, int type, bool adReady) {
        // A fatal failure returns only from the function it happens in, so callers wrap showScreen
        // in the same macro again to stop their own test.
        ASSERT_NO_FATAL_FAILURE(startRun({type, 0, adReady, true}));
        if (s == Screen::Success) {
            sc().levelEndSuccessUI->setActive(true);
            successScreen().Show();
        } else {
            sc().hasCheckpoint = true;  // it landed once: a continue has somewhere to go
            // The losing screens are reached through EndGame, which has to pick the right one for
            // the game type; the success screen above is activated and shown directly.
            sc().EndGame(false);
        }
        frame();
    }
    engine::GameObject& root(Screen s) {
        return s == Screen::Fail      ? *sc().levelEndFailUI
               : s == Screen::Endless ? *sc().levelEndEndlessUI
                                      : *sc().levelEndSuccessUI;
    }
    // The offer, its bar and the plain button of a screen.
    engine::GameObject* offer(Screen s) {
        return s == Screen::Success ? successScreen().coinButton.get()
                                    : (s == Screen::Fail ? failScreen() : endlessScreen()).continueButton.get();
    }
    engine::GameObject* plain(Screen s) {
        return s == Screen::Success ? successScreen().nextButton.get()
                                    : (s == Screen::Fail ? failScreen() : endlessScreen()).restartButton.get();
    }
    engine::Image& bar(Screen s) {
        return s == Screen::Success ? *successScreen().coinBar
                                    : *(s == Screen::Fail ? failScreen() : endlessScreen()).continueBar;
    }
    bool counting(Screen s) {
        return s == Screen::Success ? successScreen().start
                                    : (s == Screen::Fail ? failScreen() : endlessScreen()).start;
    }
    bool closed(Screen s) {
        return s == Screen::Success ? successScreen().done : (s == Screen::Fail ? failScreen() : endlessScreen()).done;
    }
    // Null counts as not shown, so a screen that lacks a child reads the same as one that has it
    // hidden.
    static bool on(const engine::GameObject* o) { return o && o->activeInHierarchy(); }
    bool child(Screen s, const char* name) { return on(root(s).find(name)); }
};

TEST_F(LevelEndScreensTest, EachScreenOffersItsAdOnlyWhenOneIsReadyAndSwitchesModeByGameType) {
    struct Case {
        Screen screen;
        int type;
        bool adReady;
        bool offered, stats, vsButton, levelsButton;
    };
    const Case cases[] = {
        {Screen::Fail, Levels, true, true, false, true, false},
        {Screen::Fail, Levels, false, false, false, true, false},
        {Screen::Fail, Multi, true, false, true, false, true},  // no continue in VS play
        {Screen::Endless, Endless, true, true, false, false, false},
        {Screen::Endless, Endless, false, false, false, false, false},
        {Screen::Success, Levels, true, true, false, true, false},
        {Screen::Success, Levels, false, false, false, true, false},
        {Screen::Success, Multi, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.screen)) + " type " + std::to_string(c.type) +
                     (c.adReady ? " ad" : " no ad"));
        // Each row begins with quit(), the first one included, so that no row builds on the run
        // before it.
        quit();
        ASSERT_NO_FATAL_FAILURE(showScreen(c.screen, c.type, c.adReady));
        EXPECT_TRUE(root(c.screen).activeInHierarchy());
        EXPECT_EQ(on(offer(c.screen)), c.offered);
        // At first the plain button is the exact opposite of the offer: with no offer to wait for,
        // it is there at once and the screen already counts as done.
        EXPECT_EQ(on(plain(c.screen)), !c.offered);
        EXPECT_EQ(counting(c.screen), c.offered);
        EXPECT_EQ(closed(c.screen), !c.offered);
        EXPECT_EQ(child(c.screen, "VSModeStats"), c.stats);
        EXPECT_EQ(child(c.screen, "VSButton"), c.vsButton);
        EXPECT_EQ(child(c.screen, "LevelsButton"), c.levelsButton);
    }
}

TEST_F(LevelEndScreensTest, ThePlainButtonJoinsTheOfferAtFill015AndTheOfferClosesWhenTheBarIsFull) {
    struct Case {
        Screen screen;
        int type;
        float seconds;  // for an empty bar to fill
    };
    const Case cases[] = {
        {Screen::Fail, Levels, 3.0f}, {Screen::Endless, Endless, 3.0f}, {Screen::Success, Levels, 10.0f}};
    // A step of a millionth of a second lets the screen react to a fill set by hand while hardly
    // moving the bar. With 3 seconds to fill it adds about 0.0000003, far less than the 0.0001
    // that 0.1499 lacks to 0.15, so the value just under each threshold stays under it.
    const auto nudge = [this] { engine->step(1e-6f); };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.screen));
        quit();
        ASSERT_NO_FATAL_FAILURE(showScreen(c.screen, c.type, true));
        bar(c.screen).fillAmount = 0.1499f;
        nudge();
        EXPECT_FALSE(on(plain(c.screen)));
        bar(c.screen).fillAmount = 0.15f;
        nudge();
        EXPECT_TRUE(on(plain(c.screen)));
        EXPECT_TRUE(on(offer(c.screen)));
        bar(c.screen).fillAmount = 0.9999f;
        nudge();
        EXPECT_TRUE(on(offer(c.screen)));
        EXPECT_TRUE(counting(c.screen));
        bar(c.screen).fillAmount = 1.0f;
        nudge();
        EXPECT_FALSE(on(offer(c.screen)));
        EXPECT_TRUE(on(plain(c.screen)));
        EXPECT_FALSE(counting(c.screen));
        EXPECT_TRUE(closed(c.screen));

        // From an empty bar, in game time: the plain button 0.15 of the way in, the end at full.
        quit();
        ASSERT_NO_FATAL_FAILURE(showScreen(c.screen, c.type, true));
        // showScreen has already run a frame, so the screen is taken to have appeared a sixtieth
        // of a second before the present time. The slack of two frames on either side absorbs what
        // this estimate and the frame steps leave uncertain.
        const double shownAt = engine->time() - 1.0 / 60.0;
        const double frameSlack = 2.0 / 60.0;
        // Time already spent since the screen appeared is taken off the wait. With a 3 second bar
        // the button is due at 0.45: the clock stops near 0.417 with the button still hidden, then
        // goes on to about 0.483, where it must show.
        play(0.15 * c.seconds - frameSlack - (engine->time() - shownAt));
        EXPECT_FALSE(on(plain(c.screen)));
        play(2 * frameSlack);
        EXPECT_TRUE(on(plain(c.screen)));
        // Worked out from shownAt again, not added to the earlier waits, so that any overshoot in
        // them does not build up.
        play(c.seconds - frameSlack - (engine->time() - shownAt));
        EXPECT_TRUE(on(offer(c.screen)));
        play(2 * frameSlack);
        EXPECT_FALSE(on(offer(c.screen)));
        EXPECT_TRUE(closed(c.screen));
    }
}

TEST_F(LevelEndScreensTest, TakingTheOfferClosesItAndStopsTheBar) {
    ASSERT_NO_FATAL_FAILURE(showScreen(Screen::Success, Levels, true));
    play(0.5);
    sc().CoinBoost();
    // Read after the offer is taken: a further second of play must leave this value as it is.
    const float fill = bar(Screen::Success).fillAmount;
    play(1.0);
    EXPECT_FLOAT_EQ(bar(Screen::Success).fillAmount, fill);
    EXPECT_FALSE(on(offer(Screen::Success)));
    EXPECT_TRUE(on(plain(Screen::Success)));
    // Closed for the rest of the scene: shown again, the screen makes no second offer.
    successScreen().Show();
    EXPECT_FALSE(on(offer(Screen::Success)));
    EXPECT_FALSE(counting(Screen::Success));
}

TEST_F(LevelEndScreensTest, AVsLossRefreshesTheStatisticsWithTheLossCounted) {
    ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, true, true}));
    *LocalDBManager::vsStat->store = {2, 0};
    // The store holds two wins and no loss before this call, which must count the loss before the
    // statistics are filled in. Two wins out of three are 66.67 percent, and the expected text is
    // 66, so the share is cut and not rounded.
    sc().EndGame(false);
    const VSModeStat& stat = *sc().levelEndFailUI->find("VSModeStats")->getComponent<VSModeStat>();
    EXPECT_EQ(stat.win->text, "2");
    EXPECT_EQ(stat.lost->text, "1");
    EXPECT_EQ(stat.perc->text, "%66");
}

TEST_F(LevelEndScreensTest, TheSuccessScreenAsksForAReviewAtLevels7And30) {
    for (int type : {Levels, Multi})
        for (int level : {6, 7, 8, 29, 30, 31}) {
            SCOPED_TRACE(std::to_string(type) + " level " + std::to_string(level));
            quit();
            ASSERT_NO_FATAL_FAILURE(startRun({type, 0, false, true}));
            // The level is set before Show because no frame runs afterwards: the review request
            // must have been made by the time Show returns.
            LevelManager::levelId = level;
            sc().levelEndSuccessUI->setActive(true);
            successScreen().Show();
            const bool asked = level == 7 || level == 30;
            // Compared with 1 and not with a running total, so the count has to start from zero
            // again in each run; otherwise level 30 would see the request made at level 7.
            EXPECT_EQ(review->requests, asked ? 1 : 0);
            EXPECT_EQ(on(successScreen().reqRat.get()), asked);
        }
}

// A continue is offered only once the run has landed where it can put the ball back: before any
// landing the player would watch an ad for a ball that falls again at once.
TEST_F(LevelEndScreensTest, TheContinueIsOfferedOnlyOnceTheRunHasACheckpoint) {
    for (const int type : {Levels, Endless}) {
        SCOPED_TRACE(type);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({type, 0, true, true}));
        // Unlike showScreen, this leaves hasCheckpoint alone, so the run ends as it would before
        // any landing.
        sc().EndGame(false);
        frame();
        const Screen s = type == Endless ? Screen::Endless : Screen::Fail;
        EXPECT_FALSE(on(offer(s))) << "nowhere to continue from";
        EXPECT_TRUE(on(plain(s)));
        EXPECT_TRUE(closed(s));

        quit();
        ASSERT_NO_FATAL_FAILURE(startRun({type, 0, true, true}));
        // Finds the first ring that still exists and has a child named "stair". A reference in the
        // list may be empty, and a ring without that child is passed over.
        engine::GameObject* stair = nullptr;
        for (const engine::ObjectRef& ring : sc().stairs)
            if (!stair && ring) stair = ring->find("stair");
        ASSERT_NE(stair, nullptr);
        // The landing goes through ColIncrease instead of setting hasCheckpoint by hand, so this
        // also covers the code that records the checkpoint.
        sc().ColIncrease(*stair);
        sc().EndGame(false);
        frame();
        EXPECT_TRUE(on(offer(s)));
        EXPECT_TRUE(counting(s));
    }
}
