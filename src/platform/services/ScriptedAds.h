#pragma once

#include <string>
#include <vector>

#include "platform/services/Ads.h"

namespace services {

// Ads whose readiness and outcomes a test sets, recording what the game asked of them.
class ScriptedAds : public Ads {
public:
    enum class Outcome { Completed, Skipped, None };

    explicit ScriptedAds(engine::MainThreadQueue& mainThread) : Ads(mainThread) {}

    bool initialized = false;
    bool interstitialReady = true;
    bool rewardedReady = true;
    // Whether an ad covers the game; a test sets it.
    bool showingFullScreen = false;
    // What a shown rewarded ad reports; None leaves it open until finishRewarded.
    Outcome rewardedOutcome = Outcome::Completed;
    std::string network = "scripted";
    std::string location = "rewarded";

    int initializeCalls = 0;
    int interstitialsShown = 0;
    int rewardedShown = 0;
    struct Banner {
        BannerPosition position;
        BannerSize size;
    };
    std::vector<Banner> banners;

    bool isInitialized() const override { return initialized; }
    void initialize() override;
    bool isInterstitialReady() const override { return interstitialReady; }
    void showInterstitial() override;
    bool isRewardedReady() const override { return rewardedReady; }
    void showRewarded() override;
    bool isShowingFullScreen() const override { return showingFullScreen; }
    // The back key over a shown ad: counted, and with closableByBack the ad goes, a rewarded one
    // left open (Outcome::None) reported skipped.
    bool closableByBack = false;
    int backPresses = 0;
    void closeByBack() override;
    void showBanner(BannerPosition position, BannerSize size) override;

    // Reports the end of a rewarded ad as the package would.
    void finishRewarded(Outcome outcome);
};

}  // namespace services
