// The desktop's house ads: readiness like a network's, the interstitial's close delay, the
// rewarded countdown and its two outcomes, the fill flag, and the banner's reserved strip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "platform/services/HouseAds.h"

using services::AdFill;
using services::HouseAds;
using Showing = services::HouseAds::Showing;

namespace {

// The ads are built on the engine, so the engine is declared first and destroyed last. Both
// callbacks capture this fixture by address to fill the list of outcomes, so a run must stay where
// it was built.
struct HouseAdsRun {
    engine::Engine e;
    HouseAds ads;
    std::vector<std::string> outcomes;

    explicit HouseAdsRun(AdFill fill = AdFill::Fill, bool unattended = true) : ads(e, options(fill, unattended)) {
        ads.subscribeRewardedCompleted(
            [this](const std::string&, const std::string&) { outcomes.push_back("completed"); });
        ads.subscribeRewardedSkipped([this](const std::string&, const std::string&) { outcomes.push_back("skipped"); });
    }
    // Static, because the constructor calls it while the ads member is still being built.
    static services::HouseAdsOptions options(AdFill fill, bool unattended) {
        services::HouseAdsOptions o;
        o.fill = fill;
        o.closeByThemselves = unattended;
        // The accent stands before the last field of a promotion and so has to be written out.
        // Taking it from a default promotion keeps the default colour.
        const engine::Color accent = services::HousePromotion{}.accent;
        // The order matters to the banner test, which expects the first title at the start and the
        // second after the change.
        o.promotions = {{"VS MODE", "Race a rival", "ui/chest", accent, "vs"},
                        {"GOLD BALL", "Shine", "", accent, "goldBall"}};
        return o;
    }
    // Frames of 1/20 s until the time that passed reaches t.
    void runTo(double t) {
        while (e.unscaledTime() < t - 1e-9) e.step(0.05f);
    }
    // The path is looked up below the HouseAds object. The result is null when the object, the
    // path or its text label is absent, and the tests read through it at once, so ask only for a
    // label of a card or banner that is up.
    const engine::TextLabel* label(const char* path) const {
        const engine::GameObject* o = e.findByName("HouseAds");
        o = o ? o->find(path) : nullptr;
        return o ? o->getComponent<engine::TextLabel>() : nullptr;
    }
};

}  // namespace

TEST(HouseAds, EachAdLoadsForAMomentAfterInitialisingAndAfterEachShow) {
    HouseAdsRun r;
    EXPECT_FALSE(r.ads.isInterstitialReady());  // not initialised
    r.ads.initialize();
    EXPECT_TRUE(r.ads.isInitialized());
    // The argument of runTo is a point on the engine's unscaled clock, not a duration. Loading
    // takes two seconds from initialising, so 1.95 is one frame short of it.
    r.runTo(1.95);
    EXPECT_FALSE(r.ads.isInterstitialReady());
    EXPECT_FALSE(r.ads.isRewardedReady());
    r.runTo(2.0);
    EXPECT_TRUE(r.ads.isInterstitialReady());
    EXPECT_TRUE(r.ads.isRewardedReady());

    r.ads.showInterstitial();
    EXPECT_EQ(r.ads.showing(), Showing::Interstitial);
    // One card at a time: nothing else is ready while it is up.
    EXPECT_FALSE(r.ads.isInterstitialReady());
    EXPECT_FALSE(r.ads.isRewardedReady());
    r.runTo(7.0);  // unattended, it closed itself after five seconds
    EXPECT_EQ(r.ads.showing(), Showing::Nothing);
    // The rewarded ad had loaded by 2.0 and was not used up, so it is ready again as soon as the
    // card has gone.
    EXPECT_TRUE(r.ads.isRewardedReady());
    EXPECT_FALSE(r.ads.isInterstitialReady());  // the next one is loading
    // The new load counts from the closing at 7.0, not from the show at 2.0, so it ends at about
    // 9.0. The checks at 8.95 and 9.05 stand on either side.
    r.runTo(8.95);
    EXPECT_FALSE(r.ads.isInterstitialReady());
    r.runTo(9.05);
    EXPECT_TRUE(r.ads.isInterstitialReady());
    EXPECT_TRUE(r.outcomes.empty());  // interstitials report nothing
}

TEST(HouseAds, AnInterstitialClosesOnlyAfterItsDelayAndWaitsForThePlayerInAWindow) {
    HouseAdsRun r(AdFill::Fill, false);
    r.ads.initialize();
    r.runTo(2.0);
    r.ads.showInterstitial();
    // The card has been up for 1.5 s here and its label still counts, so the close call below
    // falls within the delay and changes nothing.
    r.runTo(3.5);
    EXPECT_EQ(r.label("HouseAdCard/card/closeWait")->text, "1");
    r.ads.close();
    EXPECT_EQ(r.ads.showing(), Showing::Interstitial);  // too soon
    // That is 28 s after the show, far beyond the five seconds after which an unattended card
    // closes itself.
    r.runTo(30.0);
    EXPECT_EQ(r.ads.showing(), Showing::Interstitial);  // someone is at the screen: it waits
    r.ads.close();
    EXPECT_EQ(r.ads.showing(), Showing::Nothing);
}

TEST(HouseAds, ARewardedAdRunToTheEndCompletesAndOneClosedEarlyIsSkipped) {
    struct Case {
        AdFill fill;
        // Counted from the show at 2.0, so 4.9 closes at 6.9, just before the reward is due at
        // 7.0.
        double closeAt;  // < 0: left to run
        const char* outcome;
    };
    // A close at 0.0 takes effect in the very frame of the show, so a rewarded card has no close
    // delay as an interstitial has. With Skip, even an ad left to run its full time ends as
    // skipped.
    const Case cases[] = {
        {AdFill::Fill, -1, "completed"}, {AdFill::Fill, 4.9, "skipped"}, {AdFill::Fill, 0.0, "skipped"},
        {AdFill::Skip, -1, "skipped"},   {AdFill::Skip, 1.0, "skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.fill)) + " " + std::to_string(c.closeAt));
        HouseAdsRun r(c.fill);
        r.ads.initialize();
        r.runTo(2.0);
        ASSERT_TRUE(r.ads.isRewardedReady());
        r.ads.showRewarded();
        EXPECT_EQ(r.label("HouseAdCard/card/countdown")->text, "Reward in 5 s");
        if (c.closeAt >= 0) {
            r.runTo(2.0 + c.closeAt);
            r.ads.close();
        }
        r.runTo(6.9);
        if (c.closeAt < 0) {
            EXPECT_EQ(r.ads.showing(), Showing::Rewarded);
            // Only 0.1 s of the five is left, yet the label reads 1: the countdown rounds up and
            // shows no zero while the card is still running.
            EXPECT_EQ(r.label("HouseAdCard/card/countdown")->text, "Reward in 1 s");
        }
        r.runTo(7.1);
        EXPECT_EQ(r.ads.showing(), Showing::Nothing);
        r.e.step(0.05f);  // the outcome is handed over through the main thread's queue
        // Comparing the whole list also proves that the outcome came once, so an ad closed early
        // does not complete later as well.
        EXPECT_EQ(r.outcomes, std::vector<std::string>{c.outcome});
    }
}

TEST(HouseAds, TheCardsCountInPassingTimeWhileTheGameStandsStill) {
    HouseAdsRun r(AdFill::Fill, false);
    r.ads.initialize();
    r.runTo(2.0);
    // Only scaled time stops. The loop in runTo watches unscaled time, so it still ends.
    r.e.setTimeScale(0.0f);  // the game holds its run while a card is up
    const double gameTime = r.e.time();
    r.ads.showInterstitial();
    EXPECT_TRUE(r.ads.isShowingFullScreen());
    r.runTo(4.05);
    r.ads.close();
    EXPECT_FALSE(r.ads.isShowingFullScreen()) << "closable after its delay in passing time";
    r.runTo(6.1);
    ASSERT_TRUE(r.ads.isRewardedReady());
    r.ads.showRewarded();
    // Shown at 6.1, the ad runs until 11.1, and the two checks at 11.05 and 11.15 stand on either
    // side of that.
    r.runTo(11.05);
    EXPECT_TRUE(r.ads.isShowingFullScreen());
    r.runTo(11.15);
    EXPECT_FALSE(r.ads.isShowingFullScreen());
    r.e.step(0.05f);
    EXPECT_EQ(r.outcomes, std::vector<std::string>{"completed"});
    EXPECT_EQ(r.e.time(), gameTime) << "game time stood still throughout";
}

TEST(HouseAds, WithNoFillNothingIsEverReadyAndNoBannerShows) {
    HouseAdsRun r(AdFill::NoFill);
    r.ads.initialize();
    r.ads.showBanner(services::BannerPosition::Bottom, services::BannerSize::standard());
    r.runTo(60.0);
    EXPECT_FALSE(r.ads.isInterstitialReady());
    EXPECT_FALSE(r.ads.isRewardedReady());
    EXPECT_FALSE(r.ads.bannerShown());
    // Asking for a banner must not reserve the strip when there is nothing to fill it, or the
    // layout would lose height for an empty bar.
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(r.e), 0.0f);
}

TEST(HouseAds, TheBannerTakesAStripInTheStandardProportionAndStaysAcrossSceneLoads) {
    HouseAdsRun r;
    r.e.addScene("empty", [](engine::Engine&) {});
    r.ads.initialize();
    // The strip is kept from the start, so nothing moves when the banner fills it.
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(r.e), 168.75f);
    r.ads.showBanner(services::BannerPosition::Bottom, services::BannerSize::standard());
    EXPECT_TRUE(r.ads.bannerShown());
    // The standard banner is 320 by 50, scaled to the canvas width of 1080, which gives 168.75.
    EXPECT_FLOAT_EQ(r.ads.bannerHeight(), 1080.0f * 50.0f / 320.0f);
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(r.e), 168.75f);
    EXPECT_EQ(r.label("HouseAdBanner/strip/title")->text, "VS MODE");
    // The empty scene added above is number 0. Loading it must leave the banner's objects and the
    // reserved strip alone.
    r.e.loadScene(0);
    r.runTo(12.5);  // the next promotion comes round
    EXPECT_FLOAT_EQ(engine::render::reservedBottom(r.e), 168.75f);
    EXPECT_EQ(r.label("HouseAdBanner/strip/title")->text, "GOLD BALL");
}

TEST(HouseAds, TheCardsCloseButtonAnswersAPointerAndTheCardTakesTapsMeantForTheGame) {
    HouseAdsRun r;
    engine::render::UiInput ui;
    // The UI step runs within the engine's frames and holds ui by reference, so no frame may run
    // once ui has gone.
    r.e.setUiStep([&] { ui.step(r.e); });
    // A game button under the card.
    engine::GameObject& hud = r.e.createObject("Hud");
    hud.addComponent<engine::Canvas>();
    engine::GameObject& play = r.e.createObject("Play", &hud);
    // The button covers the whole canvas, so any tap the card lets through would raise its press
    // count.
    play.addComponent<engine::RectTransform>().size = {1080, 1920};
    auto& playButton = play.addComponent<engine::Button>();

    r.ads.initialize();
    r.runTo(2.0);
    r.ads.showRewarded();
    r.e.step(0.05f);
    const auto elements = engine::render::collectUi(r.e, engine::render::CanvasFrame::fit(1080, 1920));
    const auto close = engine::render::findTappable(elements, "close ad");
    ASSERT_EQ(close.size(), 1u);
    const glm::vec2 at = close[0].rect.min + close[0].rect.size * 0.5f;
    // Canvas points count y upwards and the input counts it downwards, hence the subtraction: a
    // canvas y of 400 is pressed at 1520. Press and release each get a frame of their own, so the
    // UI step sees both.
    auto tap = [&](glm::vec2 canvasPoint) {
        r.e.input().press(canvasPoint.x, 1920.0f - canvasPoint.y);
        r.e.step(0.05f);
        r.e.input().release();
        r.e.step(0.05f);
    };
    tap({540, 400});  // on the dimmed game
    EXPECT_EQ(playButton.pressCount, 0);
    EXPECT_EQ(r.ads.showing(), Showing::Rewarded);
    tap(at);
    EXPECT_EQ(r.ads.showing(), Showing::Nothing);
    r.e.step(0.05f);
    EXPECT_EQ(r.outcomes, std::vector<std::string>{"skipped"});
    // The same point as before now reaches the button, which shows that the earlier count of 0 was
    // the card's doing and not a missed button.
    tap({540, 400});
    EXPECT_EQ(playButton.pressCount, 1);  // the card has gone
}
