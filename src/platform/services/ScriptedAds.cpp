/*
 * Plays an ad provider for tests: calls are recorded, and a rewarded ad's end goes through
 * finishRewarded to the base class's report functions.
 */
#include "platform/services/ScriptedAds.h"

namespace services {

void ScriptedAds::initialize() {
    ++initializeCalls;
    initialized = true;
}

void ScriptedAds::showInterstitial() { ++interstitialsShown; }

void ScriptedAds::showRewarded() {
    ++rewardedShown;
    // Outcome::None reports nothing here, so the ad stays open until a later finishRewarded or
    // closeByBack ends it.
    finishRewarded(rewardedOutcome);
}

void ScriptedAds::closeByBack() {
    ++backPresses;
    if (!closableByBack || !showingFullScreen) return;
    showingFullScreen = false;
    if (rewardedShown > 0 && rewardedOutcome == Outcome::None) finishRewarded(Outcome::Skipped);
}

void ScriptedAds::showBanner(BannerPosition position, BannerSize size) { banners.push_back({position, size}); }

void ScriptedAds::finishRewarded(Outcome outcome) {
    if (outcome == Outcome::Completed)
        reportCompleted(network, location);
    else if (outcome == Outcome::Skipped)
        reportSkipped(network, location);
}

}  // namespace services
