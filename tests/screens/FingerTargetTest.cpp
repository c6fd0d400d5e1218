// Every control a finger can reach, on every screen, as a 412 x 915 portrait phone page lays the
// canvas out: at least 48 x 48 CSS pixels (126 canvas units there), and at least 8 CSS pixels
// clear of each of its neighbours. The walk goes through the menus, the panels, the store's
// cells in each state, a run, its pause and its result screens, and the house ads' cards.

#include <string>

#include "FingerTargets.h"
#include "ScreenFixture.h"
#include "levels/LevelManager.h"
#include "platform/render/UiLayout.h"
#include "platform/services/HouseAds.h"
#include "run/StairCreator.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreItem.h"
#include "support/GameFixture.h"

namespace {

using engine::render::CanvasFrame;

// The phone page: 412 CSS pixels wide, 915 tall.
const CanvasFrame kPhone = CanvasFrame::forScreen(412.0f, 915.0f);

}  // namespace

// Checks the controls now on screen; returns how many there were.
int checkTargets(const engine::Engine& e, const std::string& screen) { return fingertargets::check(e, kPhone, screen); }

class FingerTargetTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    void until(const std::string& text) {
        for (int i = 0; i < 1200 && !shows(text); ++i) frame();
        ASSERT_TRUE(shows(text)) << text;
    }
};

TEST_F(FingerTargetTest, EveryControlOfEveryScreenIsAFingertipWideAndClearOfItsNeighbours) {
    // Far enough for owned, active, buyable and locked cells side by side.
    ASSERT_NO_FATAL_FAILURE(prepare(8, 0, 2000));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_GE(checkTargets(*engine, "menu"), 8);

    for (const char* panel : {"INFO", "CHALLENGES", "SETTINGS"}) {
        ASSERT_NO_FATAL_FAILURE(tap(panel));
        EXPECT_GE(checkTargets(*engine, panel), 1) << panel;
        engine->input().pressBack();
        frames(2);
    }

    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    ASSERT_TRUE(shows("ad goldBall"));
    ASSERT_TRUE(shows("use blackBall"));
    EXPECT_GE(checkTargets(*engine, "store"), 8);
    auto* view = object("BallsView").getComponent<engine::ScrollView>();
    view->scrollTo(view->maxScroll());
    EXPECT_GE(checkTargets(*engine, "store, scrolled down"), 6);
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    until("READY TO GO!");
    EXPECT_GE(checkTargets(*engine, "VS menu"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    EXPECT_GE(checkTargets(*engine, "VS run"), 1);
    run().EndGame(false);
    until("Play Levels");
    EXPECT_GE(checkTargets(*engine, "VS failure"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("Play Levels"));

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(5);
    ASSERT_NO_FATAL_FAILURE(tap("pause"));
    EXPECT_GE(checkTargets(*engine, "pause"), 2);
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    run().hasCheckpoint = true;  // it landed once, so a continue is offered
    run().EndGame(false);
    until("Retry");  // the continue offer and, from 0.45 s on, the plain button
    ASSERT_TRUE(shows("Continue"));
    EXPECT_GE(checkTargets(*engine, "failure"), 4);
    ASSERT_NO_FATAL_FAILURE(tap("Retry"));
    frames(3);
    run().EndGame(true);
    until("Next");
    ASSERT_TRUE(shows("x3 Coins"));
    EXPECT_GE(checkTargets(*engine, "success"), 4);

    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    EXPECT_GE(checkTargets(*engine, "endless result"), 2);
}

// The cards the desktop's house ads draw themselves.
class HouseCardTargetTest : public GameFixture {};

TEST_F(HouseCardTargetTest, TheAdCardsAreFingertipWide) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    while (engine->time() < 2.1) frame();
    ads.showInterstitial();
    while (engine->time() < 4.3) frame();  // its close control is up
    EXPECT_GE(checkTargets(*engine, "interstitial"), 2);
    ads.close();
    while (!ads.isRewardedReady()) frame();
    ads.showRewarded();
    frame();
    EXPECT_GE(checkTargets(*engine, "rewarded"), 1);
}
