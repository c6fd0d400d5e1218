// The main menu over the tower: the forms a scene start chooses, the start control, the play
// choices, the opponent draw, the return to the menu with its events and pacing, the back key
// and the pause when the window loses focus.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "ScreenFixture.h"
#include "actors/EnemyBall.h"
#include "actors/PlayerName.h"
#include "levels/LevelManager.h"
#include "platform/core/MeshRenderer.h"
#include "platform/render/SceneCollector.h"
#include "run/StairCreator.h"
#include "screens/MenuLooks.h"
#include "screens/PauseManager.h"
#include "store/CoinManager.h"
#include "store/StoreResource.h"

using services::EventParameter;

class MainMenuTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    float towerYaw() { return run().Cylinder->transform.eulerAngles().y; }
    float ballY() { return run().ball->transform.position().y; }

    // A drag across half the screen, as a finger gives it.
    void drag() {
        engine::Input& in = engine->input();
        in.press(100, 1500);
        frame();
        in.moveTo(640, 1500);
        frame();
        in.release();
        frame();
    }

    // Steps of exactly one draw step each until the draw ends; returns the steps it took. The
    // draw begins with the VS scene, which starts in the frame that loads it, so each of these
    // steps ends one of its waits.
    int stepsOfTheDraw() {
        for (int frames = 1; frames <= 40; ++frames) {
            engine->step(MainMenuManager::kDrawStep);
            if (menu().choosePlayer->text == "READY TO GO!") return frames;
            EXPECT_FALSE(shows("PLAY")) << "the start control waits for the draw";
            EXPECT_EQ(menu().choosePlayer->text, "Choosing player...");
        }
        return -1;
    }
};

TEST_F(MainMenuTest, ALaunchShowsTheLevelledMenuWithTheLevelNumberAndTheRunWaitsForStart) {
    for (int levelId : {0, 3}) {
        SCOPED_TRACE(levelId);
        quit();
        ASSERT_NO_FATAL_FAILURE(prepare(levelId));
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_TRUE(shows("Level " + std::to_string(levelId + 1)));
        EXPECT_TRUE(shows("VS"));
        EXPECT_FALSE(shows("LEVELS"));
        EXPECT_FALSE(shows("BACK"));
        EXPECT_FALSE(shows("pause"));
        EXPECT_FALSE(LocalDBManager::firstStart);
        EXPECT_TRUE(LocalDBManager::paused);

        const float yaw = towerYaw();
        drag();
        EXPECT_FLOAT_EQ(towerYaw(), yaw) << "no turning under the menu";

        ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
        EXPECT_FALSE(LocalDBManager::paused);
        EXPECT_FALSE(menu().MainMenuUI->activeSelf());
        EXPECT_TRUE(shows("pause"));
        drag();
        EXPECT_NE(towerYaw(), yaw);
    }
}

TEST_F(MainMenuTest, TheFirstStartPressEverShowsTheTutorialAndNoLaterOneDoes) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(menu().slideTutorial->activeSelf());
    EXPECT_FALSE(settings().hasKey("tutorial"));
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_TRUE(shows("Drag to turn the tower"));
    EXPECT_EQ(settings().getInt("tutorial"), 1);

    // Back to the menu in the same launch, and in the next launch: no tutorial.
    menu().ReturnMenu();
    frames(2);
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_FALSE(menu().slideTutorial->activeSelf());
    relaunch();
    frames(3);
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_FALSE(menu().slideTutorial->activeSelf());
}

TEST_F(MainMenuTest, AnAdOverARunInPlayHoldsItUntilThePlayerTapsAfterTheAdClosed) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Under the menu nothing is in play: an ad there (a store cell's) pauses nothing.
    ads->showingFullScreen = true;
    frames(2);
    EXPECT_FALSE(shows("tap to resume"));
    EXPECT_EQ(engine->timeScale(), 1.0f);
    ads->showingFullScreen = false;
    frames(1);

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(3);
    const float y = ballY();
    ads->showingFullScreen = true;  // the interstitial after a retry covers the new run
    frames(1);
    EXPECT_EQ(engine->timeScale(), 0.0f);
    frames(120);
    EXPECT_EQ(ballY(), y) << "the ball waits while the ad is up";
    ads->showingFullScreen = false;
    frames(5);
    EXPECT_TRUE(shows("tap to resume")) << "the run goes on only when the player is back";
    EXPECT_EQ(ballY(), y);
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    frames(10);
    EXPECT_NE(ballY(), y);
}

TEST_F(MainMenuTest, TheDragHintStandsBesideTheTowerOnAWideScreenAndUnderItOtherwise) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    const SlideHint& hint = *menu().slideTutorial->getComponent<SlideHint>();
    struct Case {
        float width, height;
        bool beside;
    };
    for (const Case c :
         {Case{1280, 720, true}, Case{540, 960, false}, Case{1000, 900, false}, Case{1920, 1080, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        engine->input().screenWidth = c.width;
        engine->input().screenHeight = c.height;
        frame();
        const auto frameOf = engine::render::screenFrame(engine->input());
        const auto found =
            engine::render::findReachable(engine::render::collectUi(*engine, frameOf), "Drag to turn the tower");
        ASSERT_EQ(found.size(), 1u);
        const engine::render::UiRect r = found.front().rect;
        const float middle = frameOf.extent.x * 0.5f;
        EXPECT_LE(r.min.x + r.size.x, frameOf.extent.x) << "on the screen";
        EXPECT_GE(r.min.x, 0.0f);
        if (c.beside)
            EXPECT_GE(r.min.x, middle + hint.stairReach * frameOf.extent.y) << "clear of the stairs";
        else
            EXPECT_NEAR(r.min.x + r.size.x * 0.5f, middle, 1.0f) << "under the tower";
    }
}

TEST(SlideHintPlacement, TheFreeSideMustHoldTheHintAndItsMarginsToBeUsed) {
    // A free side of 820 + 2 x 40 units is just enough.
    const float reach = 500.0f, hint = 820.0f, enough = 2.0f * (reach + hint + 80.0f);
    EXPECT_FLOAT_EQ(SlideHint::besideTower(enough, hint, reach), reach + (hint + 80.0f) * 0.5f);
    EXPECT_FLOAT_EQ(SlideHint::besideTower(enough - 2.0f, hint, reach), 0.0f);
    EXPECT_GT(SlideHint::besideTower(enough + 2.0f, hint, reach), reach + (hint + 80.0f) * 0.5f);
    EXPECT_FLOAT_EQ(SlideHint::besideTower(1080.0f, hint, reach), 0.0f);
}

TEST_F(MainMenuTest, EndlessPlayStartsAtOnceWithoutAMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    EXPECT_EQ(LevelManager::type, Endless);
    EXPECT_FALSE(menu().MainMenuUI->activeSelf());
    EXPECT_FALSE(LocalDBManager::paused);
    EXPECT_FALSE(shows("PLAY"));
    EXPECT_EQ(analytics->named("Button_Clicked").at(0).parameters,
              (std::vector<EventParameter>{{"button_name", "playEndless"}}));
    // A firstStart left raised by the choice doesn't bring the menu back at a restart either.
    EXPECT_TRUE(LocalDBManager::firstStart);
}

TEST_F(MainMenuTest, TheVsDrawTakesThirteenToTwentyFourStepsThenReadyToGoAndTheStartControl) {
    ASSERT_NO_FATAL_FAILURE(start());
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    EXPECT_EQ(analytics->named("Button_Clicked").at(0).parameters,
              (std::vector<EventParameter>{{"button_name", "playMultiMode"}}));
    EXPECT_TRUE(LocalDBManager::paused);
    EXPECT_TRUE(shows("VS Mode!"));
    EXPECT_TRUE(shows("LEVELS"));
    EXPECT_TRUE(shows("BACK"));
    EXPECT_FALSE(shows("VS"));

    std::set<int> seen;
    for (int draw = 0; draw < 300 && !(seen.contains(13) && seen.contains(24)); ++draw) {
        menu().PlayGameMulti(nullptr);
        frame();  // the reload
        const int steps = stepsOfTheDraw();
        ASSERT_GE(steps, 13);
        ASSERT_LE(steps, 24);
        seen.insert(steps);
        EXPECT_TRUE(shows("PLAY"));
    }
    EXPECT_TRUE(seen.contains(13));
    EXPECT_TRUE(seen.contains(24));

    // The last step's name, colour and skin are the opponent's for the run.
    MainMenuManager& m = menu();
    const auto* nickname = m.enemyBall->getComponent<EnemyBall>()->nickname.get();
    EXPECT_EQ(nickname->text, m.playerName->text);
    EXPECT_EQ(nickname->color, m.playerName->color);
    EXPECT_NE(std::find(LocalDBManager::ballnames.begin(), LocalDBManager::ballnames.end(), m.playerName->text),
              LocalDBManager::ballnames.end());
    const std::string skin = m.enemyBall->getComponent<engine::MeshRenderer>()->material.name;
    const std::vector<std::string> skins = StoreResource::GetSkinList();
    EXPECT_NE(std::find(skins.begin(), skins.end(), skin), skins.end()) << skin;
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_FALSE(LocalDBManager::paused);
}

TEST_F(MainMenuTest, LeavingAVsRunLogsQuitThenEndAndBringsBackTheVsMenuWithANewDraw) {
    ASSERT_NO_FATAL_FAILURE(start());
    LocalDBManager::vsStat->store->vswin = 7;
    LocalDBManager::vsStat->store->vslost = 2;
    LocalDBManager::enemySecond = 1.5f;
    LocalDBManager::enemyChance = 85;
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    stepsOfTheDraw();
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    analytics->clear();
    menu().ReturnMenu();
    const auto& events = analytics->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "Multi_Quit");
    EXPECT_EQ(events[0].parameters,
              (std::vector<EventParameter>{
                  {"level_id", "QUIT"}, {"enemySecond", "1.5"}, {"enemyChance", "85"}, {"winpercentage", 3}}));
    EXPECT_EQ(events[1].name, "Multi_End");
    EXPECT_EQ(events[1].parameters, (std::vector<EventParameter>{{"level_id", "QUIT"},
                                                                 {"completed", 0},
                                                                 {"enemySecond", "1.5"},
                                                                 {"enemyChance", "85"},
                                                                 {"winpercentage", 3}}));
    frames(2);  // the reload, then the new scene's start
    EXPECT_TRUE(LocalDBManager::paused);
    EXPECT_TRUE(shows("VS Mode!"));
    EXPECT_TRUE(shows("Choosing player..."));
}

TEST_F(MainMenuTest, TheWinPercentageIsWinsOverLossesTruncatedAndZeroWithoutLosses) {
    ASSERT_NO_FATAL_FAILURE(start());
    const struct { int wins, losses, percentage; } cases[] = {{0, 0, 0}, {5, 0, 0}, {7, 2, 3}, {1, 2, 0}, {6, 2, 3}};
    for (const auto& c : cases) {
        LocalDBManager::vsStat->store->vswin = c.wins;
        LocalDBManager::vsStat->store->vslost = c.losses;
        EXPECT_EQ(MainMenuManager::WinPercentage(), c.percentage) << c.wins << "/" << c.losses;
    }
}

TEST_F(MainMenuTest, LeavingALevelledOrEndlessRunLogsNoVsEventsAndEndlessGoesToTheLevelledMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    analytics->clear();
    menu().ReturnMenu();
    frames(2);
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_TRUE(shows("Level 1"));

    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    analytics->clear();
    menu().ReturnMenu();
    frames(2);
    EXPECT_TRUE(analytics->events().empty());
    // An endless scene starts its run at once, so the menu it leaves for is levelled play's.
    EXPECT_EQ(LevelManager::type, Levels);
    EXPECT_TRUE(shows("Level 1"));
    EXPECT_TRUE(LocalDBManager::paused);
}

TEST_F(MainMenuTest, TheReturnToTheMenuShowsAnInterstitialOnlyOnceTheIntervalHasPassed) {
    using std::chrono::seconds;
    ASSERT_NO_FATAL_FAILURE(start());
    // The launch's first scene start set the clock; the interval is 60 s.
    const struct {
        int after;
        int shown;
    } cases[] = {{60, 0}, {61, 1}};
    for (const auto& c : cases) {
        engine->clock().set(kLaunchTime + seconds(c.after));
        const int before = ads->interstitialsShown;
        const std::string stored = settings().getString("InterLastTime");
        ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
        menu().ReturnMenu();
        frames(2);
        EXPECT_EQ(ads->interstitialsShown - before, c.shown) << c.after;
        EXPECT_EQ(settings().getString("InterLastTime") != stored, c.shown == 1) << c.after;
        EXPECT_TRUE(shows("PLAY")) << "the menu comes back either way";
    }
}

TEST_F(MainMenuTest, InfoTogglesReviewAsksTheStoreAndChallengesLogTheirButton) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("INFO"));
    EXPECT_TRUE(shows("HOW TO PLAY"));
    menu().ShowInfo();
    menu().ShowInfo();
    EXPECT_TRUE(menu().InfoText->activeSelf()) << "twice leaves it as it was";
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));
    EXPECT_FALSE(shows("HOW TO PLAY"));

    ASSERT_NO_FATAL_FAILURE(tap("RATE"));
    EXPECT_EQ(review->requests, 1);

    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("CHALLENGES"));
    EXPECT_TRUE(menu().challanges->activeSelf());
    EXPECT_EQ(analytics->named("Button_Clicked").at(0).parameters,
              (std::vector<EventParameter>{{"button_name", "showChallenges"}}));
}

// The back key goes one step back each press: a panel closes, the VS menu gives way to the
// levelled one, a run (or its end) is left for the menu, and only the menu itself quits.
TEST_F(MainMenuTest, TheBackKeyClosesPanelsLeavesRunsAndQuitsOnlyFromTheMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto back = [&] {
        engine->input().pressBack();
        frames(2);
    };
    for (const char* panel : {"STORE", "CHALLENGES", "SETTINGS", "INFO"}) {
        ASSERT_NO_FATAL_FAILURE(tap(panel));
        EXPECT_FALSE(shows("PLAY")) << panel << " covers the menu";
        back();
        EXPECT_TRUE(shows("PLAY")) << panel;
        EXPECT_FALSE(engine->quitRequested()) << panel;
    }
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    back();
    EXPECT_EQ(LevelManager::type, Levels);
    EXPECT_TRUE(shows("Level 1"));

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    back();
    EXPECT_TRUE(shows("PLAY"));
    EXPECT_TRUE(LocalDBManager::paused);
    EXPECT_FALSE(engine->quitRequested());

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    run().finish = true;  // the run's end screen is up
    back();
    EXPECT_TRUE(shows("PLAY"));

    back();
    EXPECT_TRUE(engine->quitRequested());
}

TEST_F(MainMenuTest, ARunPausesWhenTheWindowLosesFocusAndGoesOnAtATap) {
    ASSERT_NO_FATAL_FAILURE(start());
    engine::Input& in = engine->input();
    in.focused = false;
    frames(2);
    EXPECT_FALSE(shows("tap to resume")) << "the menu holds the run already";
    in.focused = true;
    frames(1);

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    in.focused = false;
    frames(1);
    EXPECT_TRUE(shows("tap to resume"));
    EXPECT_FALSE(shows("pause"));
    const float y = ballY();
    const double t = engine->time();
    frames(30);
    EXPECT_EQ(ballY(), y);
    EXPECT_EQ(engine->time(), t);
    in.focused = true;
    frames(5);
    EXPECT_TRUE(shows("tap to resume")) << "coming back doesn't start the ball by surprise";
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    EXPECT_FALSE(LocalDBManager::paused);
    frames(10);
    EXPECT_NE(ballY(), y);

    // The pause control pauses too; the menu control on the overlay leaves the run with time
    // running again.
    ASSERT_NO_FATAL_FAILURE(tap("pause"));
    EXPECT_EQ(engine->timeScale(), 0.0f);
    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_TRUE(shows("PLAY"));
}

// The result screens' mode switches go through the menu's play choices.
// At 60 frames a second the draw's waits carry what each frame ran over: the draw lasts its
// steps times 0.12 s, 1.56 to 2.88 s, within a frame, not 8 frames a step.
TEST_F(MainMenuTest, TheVsDrawLastsItsStepsTimesTheStepAtSixtyFramesASecond) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    for (int draw = 0; draw < 20; ++draw) {
        menu().PlayGameMulti(nullptr);
        frame();  // the reload; the draw begins as the scene starts
        const double began = engine->time();
        int frames = 0;
        while (menu().choosePlayer->text != "READY TO GO!" && frames < 400) {
            frame();
            ++frames;
        }
        const double lasted = engine->time() - began;
        EXPECT_GE(lasted, 13 * 0.12 - 1e-4);
        EXPECT_LE(lasted, 24 * 0.12 + 1.0 / 60.0 + 1e-4);
        // A whole number of steps, give or take the frame that ended the last one.
        const double steps = lasted / 0.12;
        EXPECT_LT(steps - std::floor(steps + 1e-4), 1.0 / 60.0 / 0.12 + 1e-3) << lasted << " s";
    }
}

TEST_F(MainMenuTest, TheResultScreensSwitchToVsAndBackToLevelsThroughTheMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    analytics->clear();
    run().EndGame(false);
    for (int i = 0; i < 600 && !shows("Play VS"); ++i) frame();
    ASSERT_NO_FATAL_FAILURE(tap("Play VS"));
    EXPECT_EQ(LevelManager::type, Multi);
    EXPECT_TRUE(shows("VS Mode!"));
    EXPECT_EQ(analytics->named("Button_Clicked").back().parameters,
              (std::vector<EventParameter>{{"button_name", "playMultiMode"}}));

    stepsOfTheDraw();
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    run().EndGame(false);
    for (int i = 0; i < 600 && !shows("Play Levels"); ++i) frame();
    ASSERT_NO_FATAL_FAILURE(tap("Play Levels"));
    EXPECT_EQ(LevelManager::type, Levels);
    EXPECT_TRUE(shows("Level 1"));
}

// Leaving a won run for the menu while its coins still count into the wallet pays the rest at
// once: none are lost with the scene.
TEST_F(MainMenuTest, ReturningToTheMenuMidPayoutPaysTheCoinsStillCounting) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    run().IncreaseCurrentCoin(300);
    run().EndGame(true);
    for (int i = 0; i < 40; ++i) frame();  // the payout waits 0.4 s, then takes about a second
    const int paidSoFar = CoinManager::GetCoin() - 50;
    ASSERT_GT(paidSoFar, 0);
    ASSERT_LT(paidSoFar, 300);
    menu().ReturnMenu();
    EXPECT_EQ(CoinManager::GetCoin(), 350);
    frame();
    frame();
    EXPECT_EQ(CoinManager::GetCoin(), 350);  // and nothing twice
}

// An ad's card over the game has the back key and the finger to itself: what lies under it
// stays as it was, whether the card can be closed by the key or not.
TEST_F(MainMenuTest, TheBackKeyAndADragOverAnAdNeverReachTheGameUnderIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    auto back = [&] {
        engine->input().pressBack();
        frames(2);
    };
    // An interstitial over the menu that the key may not close: nothing happens, twice.
    ads->showingFullScreen = true;
    back();
    back();
    EXPECT_EQ(ads->backPresses, 2);
    EXPECT_FALSE(engine->quitRequested());
    ads->showingFullScreen = false;
    frames(1);
    EXPECT_TRUE(shows("PLAY"));

    // Over a run in play: the run stays, held under the card, and no drag turns the tower.
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(3);
    engine::Input& in = engine->input();
    in.press(100, 1500);
    frame();
    const float yaw = towerYaw();
    ads->showingFullScreen = true;
    in.moveTo(640, 1500);
    frame();
    EXPECT_EQ(towerYaw(), yaw) << "a finger held as the card came up";
    in.release();
    frame();
    drag();
    EXPECT_EQ(towerYaw(), yaw) << "a drag on the card";
    back();
    back();
    EXPECT_FALSE(shows("PLAY")) << "the run was not left for the menu";
    EXPECT_FALSE(LocalDBManager::firstStart);
    // A finger still down when the card goes turns nothing until it is lifted.
    in.press(100, 1500);
    frame();
    ads->showingFullScreen = false;
    in.moveTo(640, 1500);
    frames(2);
    EXPECT_EQ(towerYaw(), yaw);
    in.release();
    frame();

    // A card the key may close goes, and the key does nothing more in that press.
    ads->closableByBack = true;
    ads->showingFullScreen = true;
    frames(1);
    back();
    EXPECT_FALSE(ads->showingFullScreen);
    EXPECT_TRUE(shows("tap to resume")) << "the run waits under its pause";
}

// The VS result screen follows a run that logged its own end; leaving it for the menu is no quit.
TEST_F(MainMenuTest, LeavingAVsResultScreenLogsNoSecondEnd) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    stepsOfTheDraw();
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    analytics->clear();
    run().EndGame(false);
    frames(2);
    ASSERT_EQ(analytics->named("Multi_End").size(), 1u);
    engine->input().pressBack();
    frames(2);
    EXPECT_EQ(analytics->named("Multi_End").size(), 1u);
    EXPECT_TRUE(analytics->named("Multi_Quit").empty());
    EXPECT_TRUE(shows("VS Mode!"));
}

// Without a rating page there is nothing to rate: no RATE.
TEST_F(MainMenuTest, RateShowsOnlyWhereARatingPageIsSet) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(shows("RATE"));
    quit();
    script = [this] { review->rateable = false; };
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(shows("RATE"));
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    EXPECT_TRUE(shows("BACK"));
}

// Each result screen has its way back to the menu, for a player without a back key.
TEST_F(MainMenuTest, EveryResultScreenLeadsBackToTheMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    for (const bool success : {false, true}) {
        SCOPED_TRACE(success);
        ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
        run().EndGame(success);
        for (int i = 0; i < 600 && !shows("MENU"); ++i) frame();
        ASSERT_NO_FATAL_FAILURE(tap("MENU"));
        EXPECT_TRUE(shows("PLAY"));
        EXPECT_TRUE(LocalDBManager::paused);
    }
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    run().EndGame(false);
    for (int i = 0; i < 600 && !shows("MENU"); ++i) frame();
    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    EXPECT_EQ(LevelManager::type, Levels);
    EXPECT_TRUE(shows("PLAY"));
}

// The opponent's name, in a colour drawn at random, stands on a plate it reads on: at least
// 4.5 to 1 whatever the colour, the cube's corners and the greys between the plates included.
TEST_F(MainMenuTest, TheDrawnNameIsReadableOnItsPlate) {
    for (float grey : {0.0f, 0.35f, 0.46f, 0.47f, 0.5f, 0.6f, 1.0f}) {
        const engine::Color c{grey, grey, grey, 1.0f};
        EXPECT_GE(engine::contrast(c, engine::plateFor(c)), 4.5f) << grey;
    }
    for (int corner = 0; corner < 8; ++corner) {
        const engine::Color c{static_cast<float>(corner & 1), static_cast<float>((corner >> 1) & 1),
                              static_cast<float>((corner >> 2) & 1), 1.0f};
        EXPECT_GE(engine::contrast(c, engine::plateFor(c)), 4.5f) << corner;
    }
    EXPECT_NEAR(engine::contrast(engine::Color::white(), engine::Color{0, 0, 0, 1}), 21.0f, 1e-3f);

    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(object("playerNamePlate").getComponent<engine::Image>()->enabled) << "no plate in the levelled menu";
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    const auto* plate = object("playerNamePlate").getComponent<engine::Image>();
    for (int i = 0; i < 200 && menu().choosePlayer->text != "READY TO GO!"; ++i) {
        frame();
        if (!menu().playerName->text.empty()) {
            ASSERT_TRUE(plate->enabled);
            EXPECT_GE(engine::contrast(menu().playerName->color, plate->color), 4.5f);
        }
    }
}

// The opponent's name in the scene: on the VS menu, where the menu draws it on its own plate,
// and on the result screens it is not drawn, so it never runs under their buttons; in the race it
// stands on a plate, at its own place, that its colour reads on.
TEST_F(MainMenuTest, TheOpponentsNameInTheSceneStandsClearOfTheScreensAndOnAPlateInTheRace) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Each VS menu is a scene of its own, with its own opponent.
    auto name = [&]() -> const engine::TextLabel& { return *run().enemyBall->getComponent<EnemyBall>()->nickname; };
    engine::render::SceneFrame scene;
    // The name's label and the plate drawn with it this frame, if any.
    auto drawn = [&]() -> std::pair<const engine::render::WorldLabel*, const engine::render::WorldSprite*> {
        engine::render::collectScene(*engine, scene);
        const engine::render::WorldLabel* label = nullptr;
        for (const auto& l : scene.labels)
            if (l.label == &name()) label = &l;
        const engine::render::WorldSprite* plate = nullptr;
        for (const auto& s : scene.sprites)
            if (label && s.position == label->position) plate = &s;
        return {label, plate};
    };
    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    int drawSteps = 0;
    for (int i = 0; i < 400 && !shows("READY TO GO!"); ++i) {
        frame();
        if (name().text.empty()) continue;
        ++drawSteps;
        const auto [label, plate] = drawn();
        EXPECT_EQ(label, nullptr) << "under the VS menu: " << name().text;
        EXPECT_EQ(plate, nullptr);
    }
    ASSERT_GT(drawSteps, 0);
    EXPECT_EQ(drawn().first, nullptr);

    for (const bool success : {false, true}) {
        SCOPED_TRACE(success);
        ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
        for (int i = 0; i < 30; ++i) {
            frame();
            const auto [label, plate] = drawn();
            ASSERT_NE(label, nullptr) << "in the race";
            ASSERT_NE(plate, nullptr);
            EXPECT_GE(engine::contrast(name().color, plate->colour), 4.5f);
            EXPECT_GE(plate->size.x, plate->size.y) << "a plate as wide as the name";
        }
        if (!success) {
            // The pause overlay covers the name too, and it comes back with the race.
            ASSERT_NO_FATAL_FAILURE(tap("pause"));
            frame();
            EXPECT_EQ(drawn().first, nullptr) << "under the pause overlay";
            ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
            frame();
            EXPECT_NE(drawn().first, nullptr) << "back in the race";
        }
        run().EndGame(success);
        // A win opens the chest first.
        for (int i = 0; i < 600 && !shows("MENU"); ++i) {
            if (shows("Tap to collect")) {
                ASSERT_NO_FATAL_FAILURE(tap("Tap to collect"));
            }
            frame();
        }
        ASSERT_TRUE(shows("MENU")) << ::testing::PrintToString(texts());
        EXPECT_EQ(drawn().first, nullptr) << "under the result screen";
        EXPECT_EQ(drawn().second, nullptr);
        ASSERT_NO_FATAL_FAILURE(tap("MENU"));
        for (int i = 0; i < 400 && !shows("READY TO GO!"); ++i) frame();
        ASSERT_TRUE(shows("READY TO GO!"));
        EXPECT_EQ(drawn().first, nullptr) << "under the VS menu again";
    }
}

// The plate grows with the name and with its size, and counts letters, not bytes.
TEST(PlayerNamePlate, ThePlateGrowsWithTheNameAndItsSize) {
    const glm::vec2 short4 = PlayerName::plateSize("Anna", 40.0f);
    const glm::vec2 long10 = PlayerName::plateSize("Alessandra", 40.0f);
    EXPECT_GT(long10.x, short4.x);
    EXPECT_FLOAT_EQ(long10.y, short4.y);
    EXPECT_NEAR(PlayerName::plateSize("Anna", 80.0f).x, 2.0f * short4.x, 1e-4f);
    // A letter beyond ASCII counts once, not once a byte.
    EXPECT_FLOAT_EQ(PlayerName::plateSize("Zoë", 40.0f).x, PlayerName::plateSize("Zoe", 40.0f).x);
    EXPECT_GT(short4.y, 0.4f) << "taller than the letters";
}
