#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/services/RemoteConfig.h"

namespace engine {
class Engine;
}

// The one place the game talks to the advertising package, on a persistent object (tag
// "AdManager") made once per launch: the banner, interstitials on request, rewarded ads and
// their payouts by type. Its creation also starts the remote settings: the dependency check,
// then analytics collection, the defaults, a fetch, and the copy of six tunables into the
// registry.
//
// Reward types (rewardType): "continue" resumes a failed run, "coin" boosts a won run's coins,
// "randomSkin" grants a random skin not owned yet; any other text names the catalogue entry
// to grant.
class AdManager : public engine::Component {
public:
    std::string rewardType = "continue";
    bool firstEntryToday = true;
    services::DependencyStatus dependencyStatus = services::DependencyStatus::UnavailableOther;

    void onCreate() override;
    void onStart() override;

    // Shows an interstitial if one is ready; applies no pacing (see ShowInterIfDue).
    bool ShowInter();
    // Records the type, then shows a rewarded ad if one is ready. With none ready nothing else
    // happens: no handler runs and nothing is logged.
    void ShowReward(const std::string& type);
    bool IsRewardedReady();

    // The remote settings: registers the six defaults and fetches.
    void InitializeRemoteConfig();
    // Fetches with a cache expiry of zero; FetchComplete follows on the main thread.
    void FetchDataAsync();

    // The ad manager (on the object tagged "AdManager"), or null before it is made.
    static AdManager* Find(const engine::Engine& engine);

private:
    void DependenciesChecked(services::DependencyStatus status);
    void FetchComplete(services::TaskEnd fetchTask);
    void CopyRemoteSettings();
    void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
    void RewardedAdSkippedHandler(const std::string& network, const std::string& location);
    engine::Routine ShowBannerAd();
    void GrantItem();
};
