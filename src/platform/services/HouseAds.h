#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Ref.h"
#include "platform/services/Ads.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace services {

// What a house ad shows: the game passes its own modes and skins in.
struct HousePromotion {
    std::string title;
    std::string body;
    std::string sprite;  // a registered sprite's name, or empty
    engine::Color accent = engine::Color::rgb255(255, 94, 120);
    // What an interstitial's PLAY NOW opens, handed to HouseAdsOptions::openLink; empty: nothing.
    std::string link;
};

struct HouseAdsOptions {
    AdFill fill = AdFill::Fill;
    // Unattended (a run without a window): a card closes by itself at the end of its time.
    bool closeByThemselves = false;
    float loadSeconds = 2.0f;             // after initialising and after each show
    float interstitialCloseDelay = 2.0f;  // before the card can be closed
    float interstitialSeconds = 5.0f;     // an unattended interstitial's time on screen
    float rewardedSeconds = 5.0f;         // the rewarded countdown
    float bannerTurnSeconds = 12.0f;      // the banner shows the next promotion after this
    std::vector<HousePromotion> promotions;
    // Takes the player to a promotion's link, once its card has closed.
    std::function<void(const std::string& link)> openLink;
};

// The desktop's advertising package: ads for the game itself, drawn in its own UI on
// persistent canvases over the scene. The banner is a strip at the bottom in the 320 x 50
// proportion that the other canvases leave free. An interstitial is a card that can be closed
// after a short delay; a rewarded ad is a card with a countdown: closed early it reports
// skipped, run to the end completed. Like a network's, each ad loads for a moment after
// initialising and after each show; nothing else is ready while a card is up.
//
// Times are game time (the engine's clock), so a headless run is repeatable.
class HouseAds : public Ads {
public:
    HouseAds(engine::Engine& engine, HouseAdsOptions options);
    ~HouseAds() override;

    bool isInitialized() const override { return initialized_; }
    void initialize() override;
    bool isInterstitialReady() const override;
    void showInterstitial() override;
    bool isRewardedReady() const override;
    void showRewarded() override;
    void showBanner(BannerPosition position, BannerSize size) override;

    enum class Showing { Nothing, Interstitial, Rewarded };
    Showing showing() const { return showing_; }
    bool isShowingFullScreen() const override { return showing_ != Showing::Nothing; }
    void closeByBack() override { close(); }
    bool bannerShown() const { return bannerShown_; }
    // The banner's height on the 1080-unit-wide canvas.
    float bannerHeight() const;

    // The card's close control (the player's tap).
    void close();
    // The interstitial's PLAY NOW: the card goes and the game opens what it promoted.
    void playNow();
    // Once a frame, from the driver component on the ad canvases.
    void tick();

    class Driver;

private:
    bool ready(double readyAt) const;
    double now() const;
    void build();
    void open(Showing kind);
    void finish(bool completed);
    void fillCard(const HousePromotion& promotion);
    void fillBanner(const HousePromotion& promotion);
    const HousePromotion& nextPromotion();
    std::string cardLink_;

    engine::Engine& engine_;
    HouseAdsOptions options_;
    bool initialized_ = false;
    bool bannerShown_ = false;
    Showing showing_ = Showing::Nothing;
    double shownAt_ = 0.0;
    double interstitialReadyAt_ = 0.0;
    double rewardedReadyAt_ = 0.0;
    double bannerTurnedAt_ = 0.0;
    std::size_t nextPromotion_ = 0;
    BannerSize bannerSize_ = BannerSize::standard();

    engine::Ref<Driver> driver_;
    engine::ObjectRef bannerCanvas_;
    engine::ObjectRef cardCanvas_;
    engine::ObjectRef closeButton_;
    engine::ObjectRef closeWait_;
    engine::ObjectRef countdown_;
    engine::ObjectRef countdownBar_;
    engine::ObjectRef countdownFill_;
    engine::ObjectRef cardPicture_;
    engine::ObjectRef cardTitle_;
    engine::ObjectRef cardBody_;
    engine::ObjectRef cardHeader_;
    engine::ObjectRef cardAction_;
    engine::ObjectRef bannerPicture_;
    engine::ObjectRef bannerTitle_;
    engine::ObjectRef bannerBody_;
    engine::ObjectRef bannerBack_;
    engine::ObjectRef bannerBadge_;
};

}  // namespace services
