// The game with its own desktop services: the house banner comes five seconds after the scene
// starts and no control of the game's UI lies in its strip; a rewarded house ad pays out and
// lands in the analytics journal.

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdManager.h"
#include "levels/LevelManager.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "platform/services/HouseAds.h"
#include "platform/services/Locator.h"
#include "store/StoreResource.h"
#include "support/GameFixture.h"

class HouseAdsInGame : public GameFixture {};

TEST_F(HouseAdsInGame, TheBannerComesAfterFiveSecondsAndLeavesTheGamesControlsClearOfItsStrip) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    while (engine->time() < 4.9) frame();
    EXPECT_FALSE(ads.bannerShown());
    while (engine->time() < 5.1) frame();
    ASSERT_TRUE(ads.bannerShown());

    const float strip = engine::render::reservedBottom(*engine);
    EXPECT_FLOAT_EQ(strip, 168.75f);
    for (auto [w, h] : {std::pair{1080.0f, 1920.0f}, std::pair{540.0f, 1200.0f}, std::pair{1920.0f, 1080.0f}}) {
        // Buttons and texts; a backdrop may well reach under the strip.
        int controls = 0;
        for (const auto& e : engine::render::collectUi(*engine, engine::render::CanvasFrame::fit(w, h))) {
            const engine::GameObject* root = e.object;
            while (root->parent()) root = root->parent();
            if (root->name == "HouseAds" || !(e.button || (e.label && !e.label->text.empty()))) continue;
            ++controls;
            EXPECT_GE(e.rect.min.y, strip - 1e-3f) << e.object->name << " at " << w << "x" << h;
        }
        EXPECT_GT(controls, 5);
    }
}

TEST_F(HouseAdsInGame, ARewardedHouseAdRunToItsEndIsPaidAndJournalled) {
    ASSERT_NO_FATAL_FAILURE(launch());
    while (engine->time() < 2.1) frame();  // the first ads have loaded
    AdManager& ads = *engine->findWithTag("AdManager")->getComponent<AdManager>();
    ASSERT_TRUE(ads.IsRewardedReady());
    ads.ShowReward("goldBall");
    EXPECT_FALSE(ads.IsRewardedReady());
    while (engine->time() < 7.2) frame();
    EXPECT_EQ(linesLogged("Rewarded ad has completed. owned skin: goldBall"), 1);
    EXPECT_TRUE(StoreResource::FindItem("goldBall")->owned);

    std::ifstream journal(dataDir() / "events.jsonl");
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(journal, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        if (event["name"] == "RewardAd_Completed") events.push_back(std::move(event));
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["parameters"],
              nlohmann::json::parse(R"([{"name":"reward_type","type":"text","value":"goldBall"},
                                                                  {"name":"level_id","type":"text","value":"1"}])"));
}

// The back key over a house card does what its close control does: nothing while an
// interstitial's close waits, the card's end after that, and a rewarded ad forfeited.
TEST_F(HouseAdsInGame, TheBackKeyClosesACardOnlyWhereItsCloseWould) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    while (engine->time() < 2.1) frame();
    auto back = [&] {
        engine->input().pressBack();
        frame();
        frame();
    };
    ASSERT_TRUE(ads.isInterstitialReady());
    ads.showInterstitial();
    back();
    EXPECT_EQ(ads.showing(), services::HouseAds::Showing::Interstitial) << "its close waits two seconds";
    EXPECT_FALSE(engine->quitRequested());
    const double shown = engine->time();
    while (engine->time() < shown + 2.1) frame();
    back();
    EXPECT_EQ(ads.showing(), services::HouseAds::Showing::Nothing);
    EXPECT_FALSE(engine->quitRequested()) << "the key that closed the card went no further";

    AdManager& manager = *engine->findWithTag("AdManager")->getComponent<AdManager>();
    while (!ads.isRewardedReady()) frame();
    manager.ShowReward("goldBall");
    back();
    EXPECT_EQ(ads.showing(), services::HouseAds::Showing::Nothing);
    EXPECT_EQ(linesLogged("Rewarded ad was skipped. The user should NOT be rewarded."), 1);
    EXPECT_FALSE(StoreResource::FindItem("goldBall")->owned);
}

// PLAY NOW on an interstitial takes the player to what it promotes: the VS menu, or the store
// on the skin, from the menu at once and from a run through the menu. A rewarded card, watched
// for its reward, has no such button.
TEST_F(HouseAdsInGame, PlayNowGoesWhereTheCardPromotes) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    const auto frame0 = [&] {
        return engine::render::CanvasFrame::fit(engine->input().screenWidth, engine->input().screenHeight);
    };
    auto reachable = [&](const std::string& text) {
        return engine::render::findReachable(engine::render::collectUi(*engine, frame0()), text);
    };
    auto tap = [&](const std::string& text) {
        const auto found = reachable(text);
        ASSERT_EQ(found.size(), 1u) << text;
        const glm::vec4 px = frame0().toScreen(found.front().rect);
        engine->input().press(px.x + px.z / 2.0f, px.y + px.w / 2.0f);
        frame();
        engine->input().release();
        frame();
        frame();
    };
    auto nextCard = [&] {
        while (!ads.isInterstitialReady()) frame();
        ads.showInterstitial();
        frame();
    };
    nextCard();  // the first promotion: VS play
    ASSERT_NO_FATAL_FAILURE(tap("PLAY NOW"));
    EXPECT_EQ(ads.showing(), services::HouseAds::Showing::Nothing);
    EXPECT_EQ(LevelManager::type, Multi);
    EXPECT_FALSE(reachable("VS Mode!").empty());

    nextCard();  // the gold ball, over the menu: the store opens on it
    ASSERT_NO_FATAL_FAILURE(tap("PLAY NOW"));
    EXPECT_FALSE(reachable("Gold").empty());
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    nextCard();  // endless play, closed unanswered
    while (reachable("close ad").empty()) frame();
    ASSERT_NO_FATAL_FAILURE(tap("close ad"));
    ASSERT_NO_FATAL_FAILURE(tap("LEVELS"));
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    for (int i = 0; i < 30; ++i) frame();
    nextCard();  // the tennis ball, over a run: the menu, then the store on it
    ASSERT_NO_FATAL_FAILURE(tap("PLAY NOW"));
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(reachable("Tennis").empty());
    EXPECT_FALSE(reachable("CLOSE").empty());

    while (!ads.isRewardedReady()) frame();
    ads.showRewarded();
    frame();
    EXPECT_TRUE(reachable("PLAY NOW").empty());
}

// The banner's strip is kept from the first frame, so nothing moves when the banner comes; with
// no ads to fill it there is no strip at all.
TEST_F(HouseAdsInGame, TheBannersStripIsKeptFromTheFirstFrameAndNothingMovesWhenItComes) {
    auto playRect = [&] {
        const auto found = engine::render::findReachable(
            engine::render::collectUi(*engine, engine::render::CanvasFrame::forScreen(412.0f, 915.0f)), "PLAY");
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? engine::render::UiRect{} : found.front().rect;
    };
    ASSERT_NO_FATAL_FAILURE(launch());
    frame();
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(*engine), 168.75f);
    const engine::render::UiRect before = playRect();
    while (engine->time() < 5.1) frame();
    ASSERT_TRUE(dynamic_cast<services::HouseAds&>(services::Locator::ads()).bannerShown());
    const engine::render::UiRect after = playRect();
    EXPECT_EQ(after.min, before.min);
    EXPECT_EQ(after.size, before.size);

    // No fill: no banner will come, and none is waited for.
    adFill = services::AdFill::NoFill;
    ASSERT_NO_FATAL_FAILURE(relaunch());
    frame();
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(*engine), 0.0f);
}
