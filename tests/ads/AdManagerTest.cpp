// The persistent ad manager: made once per launch, the banner once, rewarded ads paid out by
// their type and logged, skips logged and unpaid, and outcomes that arrive through the main
// thread's queue.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "ads/AdItemReceiver.h"
#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "screens/MainMenuManager.h"
#include "store/StoreResource.h"

using services::AnalyticsRecorder;
using services::EventParameter;
using services::ScriptedAds;

namespace {

// Stands where the store screens' grid stands in the scene.
class GridStandIn : public engine::Component, public AdItemReceiver {
public:
    // Names in the order they were handed over, so a test can tell that the grid was asked and how
    // often.
    std::vector<std::string> granted;
    void OwnItemWithAd(const std::string& name) override { granted.push_back(name); }
};

// A name missing from the catalogue counts as not owned, so callers may pass any text.
bool owns(const std::string& name) {
    const StoreItemObject* item = StoreResource::FindItem(name);
    return item && item->owned;
}

}  // namespace

class AdManagerTest : public ServicesFixture {
protected:
    GridStandIn& placeGrid() {
        engine::GameObject& o = engine->createObject("StoreGrid");
        o.tag = "StoreGridManager";
        return o.addComponent<GridStandIn>();
    }
    // Copies the text of the log lines from index first to the end, whatever their level. An index
    // at or past the end gives an empty list.
    std::vector<std::string> infoLinesFrom(std::size_t first) const {
        std::vector<std::string> out;
        for (std::size_t i = first; i < log.lines().size(); ++i) out.push_back(log.lines()[i].text);
        return out;
    }
};

TEST_F(AdManagerTest, OneAdManagerPerLaunchInitialisesTheAdsOnceAndShowsTheBannerOnceAfterFiveSeconds) {
    for (bool alreadyInitialised : {false, true}) {
        SCOPED_TRACE(alreadyInitialised);
        quit();
        // Set between quit() and launch(), so that the flag is in place before the ad manager
        // decides whether to initialise. Straight after launch() the call count is already final:
        // 0 if the ads were ready, otherwise 1.
        script = [&] { ads->initialized = alreadyInitialised; };
        ASSERT_NO_FATAL_FAILURE(launch());
        // The address is kept to show that later reloads leave the same object in place, not an
        // equal new one.
        AdManager* first = &adManager();
        EXPECT_EQ(ads->initializeCalls, alreadyInitialised ? 0 : 1);
        EXPECT_TRUE(ads->isInitialized());

        frame();  // the ad manager's scene start: the banner is five seconds away
        // Time moves in whole frames, so the test brackets the five seconds: no banner by 4.95 s,
        // one by 5.05 s, both counted from the manager's scene start and not from the launch.
        const double startedAt = engine->time();
        while (engine->time() < startedAt + 4.95) frame();
        EXPECT_TRUE(ads->banners.empty());
        while (engine->time() < startedAt + 5.05) frame();
        ASSERT_EQ(ads->banners.size(), 1u);
        EXPECT_EQ(ads->banners[0].position, services::BannerPosition::Bottom);
        EXPECT_EQ(ads->banners[0].size, (services::BannerSize{320, 50}));

        // Each reload runs on for 400 frames, which gives a banner timer restarted by a scene
        // start room to show up in the count below.
        for (int reload = 0; reload < 3; ++reload) {
            engine->loadScene(0);
            for (int i = 0; i < 400; ++i) frame();
        }
        // The reloaded scene must not leave a second manager beside the persistent one, or banners
        // and payouts would double.
        EXPECT_EQ(engine->findAllWithTag("AdManager").size(), 1u);
        EXPECT_EQ(&adManager(), first);
        EXPECT_TRUE(adManager().gameObject().persistent());
        EXPECT_EQ(ads->banners.size(), 1u);
        EXPECT_EQ(ads->initializeCalls, alreadyInitialised ? 0 : 1);
    }
}

TEST_F(AdManagerTest, ACompletedRewardedAdPaysOutByItsTypeAndIsLoggedWithTheLevelNumber) {
    struct Case {
        std::string type;
        std::string line;  // the console line after the payout, empty for none
        // Further checks for payouts that change the store or the scene; null where the console
        // line and the event say enough.
        std::function<void(const engine::Engine&)> check;
    };
    const Case cases[] = {
        {"continue", "Rewarded ad has completed. CONTINUE!!", nullptr},
        {"coin", "Rewarded ad has completed. 3X COIN!!", nullptr},
        {"randomSkin", "",
         [](const engine::Engine& e) {
             // One skin besides the basic ball, and the levelled menu up in the scene reloaded
             // at the end of the frame (a new scene starts before it is drawn).
             int ownedNow = 0;
             // Which skin is drawn is random, so the test counts owned items instead of naming
             // one: the basic ball plus one makes 2.
             for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) ownedNow += item.owned ? 1 : 0;
             EXPECT_EQ(ownedNow, 2);
             EXPECT_EQ(LevelManager::type, Levels);
             // One load is the launch's own, the other is the reload that the random skin causes.
             EXPECT_EQ(e.sceneLoads(), 2);
             const auto* menu = e.findByName("MainMenuManager")->getComponent<MainMenuManager>();
             EXPECT_TRUE(menu->MainMenuUI->activeSelf());
             EXPECT_FALSE(LocalDBManager::firstStart) << "the menu it set up for has shown";
         }},
        {"goldBall", "Rewarded ad has completed. owned skin: goldBall",
         [](const engine::Engine&) { EXPECT_TRUE(owns("goldBall")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        quit();
        ASSERT_NO_FATAL_FAILURE(start());
        // Endless is deliberately not the Levels that the random skin must leave behind, so that
        // check cannot pass on leftover state.
        LevelManager::type = Endless;
        LocalDBManager::firstStart = false;
        // Launching may record events and lines of its own. The events are cleared and the log is
        // read from the index taken next, so both hold this payout only.
        analytics->clear();
        const std::size_t from = log.lines().size();

        // Showing the ad sets the type at once, but the payout waits for the next frame.
        adManager().ShowReward(c.type);
        EXPECT_EQ(ads->rewardedShown, 1);
        EXPECT_EQ(adManager().rewardType, c.type);
        frame();

        const std::vector<std::string> lines = infoLinesFrom(from);
        if (!c.line.empty()) {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), c.line), 1);
        }
        for (const std::string& l : lines) EXPECT_EQ(l.find("Rewarded ad was skipped"), std::string::npos);
        // Exactly one event per completed ad. Its level_id is the zero-based level id plus one,
        // written as text, so a fresh launch gives "1".
        ASSERT_EQ(analytics->events().size(), 1u);
        EXPECT_EQ(analytics->events()[0],
                  (AnalyticsRecorder::Event{"RewardAd_Completed", {{"reward_type", c.type}, {"level_id", "1"}}}));
        if (c.check) c.check(*engine);
    }
}

TEST_F(AdManagerTest, ANamedItemGoesThroughTheStoreGridWhenThereIsOne) {
    ASSERT_NO_FATAL_FAILURE(start());
    GridStandIn& grid = placeGrid();
    // Id 6 must be logged as level "7".
    LevelManager::levelId = 6;
    adManager().ShowReward("tennisBall");
    frame();
    EXPECT_EQ(grid.granted, std::vector<std::string>{"tennisBall"});
    EXPECT_FALSE(owns("tennisBall"));  // the grid grants it, not the ad manager
    EXPECT_EQ(linesLogged("Rewarded ad has completed. owned skin: tennisBall"), 1);
    EXPECT_EQ(analytics->named("RewardAd_Completed").back().parameters,
              (std::vector<EventParameter>{{"reward_type", "tennisBall"}, {"level_id", "7"}}));
}

TEST_F(AdManagerTest, ANameThatIsNoCatalogueEntryGrantsNothingButIsStillLogged) {
    ASSERT_NO_FATAL_FAILURE(start());
    log.clear();
    adManager().ShowReward("noSuchBall");
    frame();
    // The unknown name is reported as one error, yet the completion event is still recorded,
    // because the player did watch the ad.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_FALSE(owns("noSuchBall"));
    EXPECT_EQ(analytics->named("RewardAd_Completed").size(), 1u);
}

TEST_F(AdManagerTest, ASkippedRewardedAdPaysNothingAndIsLogged) {
    for (const std::string type : {"continue", "coin", "randomSkin", "goldBall"}) {
        SCOPED_TRACE(type);
        quit();
        ASSERT_NO_FATAL_FAILURE(start());
        ads->rewardedOutcome = ScriptedAds::Outcome::Skipped;
        analytics->clear();
        log.clear();
        // A random skin payout would reload the scene, so an unchanged load count shows that none
        // took place.
        const int loads = engine->sceneLoads();

        adManager().ShowReward(type);
        frame();
        EXPECT_EQ(linesLogged("Rewarded ad was skipped. The user should NOT be rewarded."), 1);
        ASSERT_EQ(analytics->events().size(), 1u);
        // Unlike the completed event, this one carries the reward type alone, without a level_id.
        EXPECT_EQ(analytics->events()[0],
                  (AnalyticsRecorder::Event{"RewardAd_Not_Completed", {{"reward_type", type}}}));
        EXPECT_FALSE(owns("goldBall"));
        EXPECT_EQ(engine->sceneLoads(), loads);
        // Matching the common beginning covers the completion lines of the different types in one
        // check.
        for (const auto& l : log.lines()) EXPECT_FALSE(l.text.starts_with("Rewarded ad has completed")) << l.text;
    }
}

TEST_F(AdManagerTest, WithNoRewardedAdReadyOnlyTheTypeChanges) {
    ASSERT_NO_FATAL_FAILURE(start());
    ads->rewardedReady = false;
    EXPECT_FALSE(adManager().IsRewardedReady());
    analytics->clear();
    log.clear();
    adManager().ShowReward("coin");
    // Two frames give an outcome queued by mistake time to arrive before the log and the events
    // are checked for being empty.
    frames(2);
    EXPECT_EQ(adManager().rewardType, "coin");
    EXPECT_EQ(ads->rewardedShown, 0);
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_TRUE(log.lines().empty());
    ads->rewardedReady = true;
    EXPECT_TRUE(adManager().IsRewardedReady());
}

TEST_F(AdManagerTest, OutcomesArriveThroughTheMainThreadQueueAndGoToTheLatestRequest) {
    ASSERT_NO_FATAL_FAILURE(start());
    // With no scripted outcome the ad stays open until finishRewarded ends it, which leaves room
    // for a second request in between.
    ads->rewardedOutcome = ScriptedAds::Outcome::None;
    adManager().ShowReward("continue");
    ads->rewardedReady = false;
    adManager().ShowReward("coin");  // not shown, but the type is the latest
    // The payout reads the type when the outcome is handled, so the ad opened for "continue" pays
    // out as "coin".
    ads->finishRewarded(ScriptedAds::Outcome::Completed);
    EXPECT_EQ(linesLogged("Rewarded ad has completed. 3X COIN!!"), 0);  // not before the queue drains
    frame();
    EXPECT_EQ(linesLogged("Rewarded ad has completed. 3X COIN!!"), 1);
    EXPECT_EQ(linesLogged("Rewarded ad has completed. CONTINUE!!"), 0);
}

TEST_F(AdManagerTest, AnInterstitialIsShownOnlyWhenReady) {
    ASSERT_NO_FATAL_FAILURE(start());
    ads->interstitialReady = false;
    EXPECT_FALSE(adManager().ShowInter());
    ads->interstitialReady = true;
    EXPECT_TRUE(adManager().ShowInter());
    // The count of 1 covers both calls: the refused one must not have reached the ads.
    EXPECT_EQ(ads->interstitialsShown, 1);
}
