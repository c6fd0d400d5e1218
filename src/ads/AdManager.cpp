/*
 * Runs the game's ads and brings remote settings into the tunables registry. Creation initializes
 * the ads service and starts a chain of callbacks: dependency check, defaults, fetch, then the
 * copy into the registry. The start step subscribes to rewarded-ad results and schedules the
 * banner. ShowReward and the result handlers share one field, rewardType: the first writes it, the
 * others read it when the ad ends.
 */
#include "ads/AdManager.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ads/AdItemReceiver.h"
#include "ads/AdRewardReceiver.h"
#include "ads/DateTimeText.h"
#include "data/LocalDBManager.h"
#include "data/PlayerSwitches.h"
#include "data/Tunables.h"
#include "levels/LevelManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/services/Ads.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "platform/services/RemoteConfigValues.h"
#include "store/StoreResource.h"

using engine::Log;

namespace {

using tunables::Kind;
using tunables::Tunable;

// The order the copy goes in.
constexpr const char* kCopyOrder[] = {"interTimeLimit", "ballSpeed",   "rotSpeed",
                                      "enemyChance",    "enemySecond", "secureCount"};

std::string timeText(std::chrono::system_clock::time_point t) { return FormatDateTime(engine::Clock::toLocal(t)); }

}  // namespace

void AdManager::onCreate() {
    services::Ads& ads = services::Locator::ads();
    if (!ads.isInitialized()) ads.initialize();
    // The answer may arrive after this object is gone, so the callback holds a Ref and tests it
    // instead of capturing a bare pointer. The ad subscriptions and the fetch follow the same
    // pattern.
    services::Locator::remoteConfig().checkDependencies(
        [self = engine::Ref<AdManager>(this)](services::DependencyStatus s) {
            if (self) self->DependenciesChecked(s);
        });
}

void AdManager::onStart() {
    services::Ads& ads = services::Locator::ads();
    const engine::Ref<AdManager> self(this);
    ads.subscribeRewardedCompleted([self](const std::string& network, const std::string& location) {
        if (self) self->RewardedAdCompletedHandler(network, location);
    });
    ads.subscribeRewardedSkipped([self](const std::string& network, const std::string& location) {
        if (self) self->RewardedAdSkippedHandler(network, location);
    });
    startRoutine(ShowBannerAd());
}

bool AdManager::ShowInter() {
    services::Ads& ads = services::Locator::ads();
    if (!ads.isInterstitialReady()) return false;
    ads.showInterstitial();
    return true;
}

void AdManager::ShowReward(const std::string& type) {
    // Stored before the ad is shown, because the result handlers are passed only a network and a
    // location and learn the reward from this field.
    rewardType = type;
    services::Ads& ads = services::Locator::ads();
    if (ads.isRewardedReady()) ads.showRewarded();
}

bool AdManager::IsRewardedReady() { return services::Locator::ads().isRewardedReady(); }

engine::Routine AdManager::ShowBannerAd() {
    // Suspends this routine alone; the banner is requested five seconds after it starts.
    co_await engine::WaitForSeconds{5.0f};
    services::Locator::ads().showBanner(services::BannerPosition::Bottom, services::BannerSize::standard());
}

AdManager* AdManager::Find(const engine::Engine& engine) {
    engine::GameObject* holder = engine.findWithTag("AdManager");
    return holder ? holder->getComponent<AdManager>() : nullptr;
}

// ---- rewarded ads ----------------------------------------------------------------------------

void AdManager::RewardedAdCompletedHandler(const std::string&, const std::string&) {
    // The receiver is looked up when the ad completes, not when it was requested, so the reward
    // goes to whatever run controller the main camera carries at that moment. It can be null,
    // which the branches that need it log as an error.
    engine::GameObject* cam = engine().mainCamera();
    AdRewardReceiver* run = cam ? cam->getComponent<AdRewardReceiver>() : nullptr;
    if (rewardType == "continue") {
        if (run)
            run->ContinueCallBack();
        else
            Log::error("rewarded ad completed for a continue, but there is no run controller to resume");
        Log::info("Rewarded ad has completed. CONTINUE!!");
    } else if (rewardType == "coin") {
        if (run)
            run->CoinBoostCallBack();
        else
            Log::error("rewarded ad completed for a coin boost, but there is no run controller to pay it");
        Log::info("Rewarded ad has completed. 3X COIN!!");
    } else if (rewardType == "randomSkin") {
        StoreResource::OwnRandomStoreItem();
    } else {
        // Any other text is taken as a catalogue name, so a new fixed reward type needs its own
        // branch above this one.
        GrantItem();
        Log::info("Rewarded ad has completed. owned skin: " + rewardType);
    }
    // Sent after every branch, even when no receiver was found or nothing was granted. The level
    // is reported counting from one: levelId 0 goes out as "1".
    services::Locator::analytics().logEvent(
        "RewardAd_Completed", {{"reward_type", rewardType}, {"level_id", std::to_string(LevelManager::levelId + 1)}});
}

// The store grid grants the item and refreshes itself. When the grid is not in the scene the
// player still gets what the ad was watched for, straight from the catalogue.
void AdManager::GrantItem() {
    engine::GameObject* grid = engine().findWithTag("StoreGridManager");
    if (AdItemReceiver* receiver = grid ? grid->getComponent<AdItemReceiver>() : nullptr) {
        receiver->OwnItemWithAd(rewardType);
        return;
    }
    // Without the grid, the name is checked against the catalogue first, so an unknown reward type
    // is logged and never reaches OwnStoreItem.
    if (!StoreResource::FindItem(rewardType)) {
        Log::error("rewarded ad completed for '" + rewardType + "', which is no catalogue entry; nothing granted");
        return;
    }
    Log::error("no store grid (tag \"StoreGridManager\") for the rewarded item; granted from the catalogue");
    StoreResource::OwnStoreItem(rewardType);
}

void AdManager::RewardedAdSkippedHandler(const std::string&, const std::string&) {
    Log::info("Rewarded ad was skipped. The user should NOT be rewarded.");
    services::Locator::analytics().logEvent("RewardAd_Not_Completed", {{"reward_type", rewardType}});
}

// ---- remote settings -------------------------------------------------------------------------

void AdManager::DependenciesChecked(services::DependencyStatus status) {
    // Kept even when the check fails. In that case the return below ends the chain, so this class
    // neither fetches nor copies settings.
    dependencyStatus = status;
    if (status != services::DependencyStatus::Available) {
        Log::error(std::string("Could not resolve all remote service dependencies: ") +
                   services::dependencyStatusName(status));
        return;
    }
    // The player's own choice in the settings outranks the services being ready.
    if (playerswitches::analyticsAllowed()) {
        Log::info("Enabling data collection.");
        services::Locator::analytics().setCollectionEnabled(true);
    }
    // Outside the condition above on purpose of order: a player who refused analytics still gets
    // the remote settings.
    InitializeRemoteConfig();
}

void AdManager::InitializeRemoteConfig() {
    std::vector<services::ConfigDefault> defaults;
    for (const Tunable& t : tunables::all()) {
        // Integer tunables are registered as 64-bit integers and the rest with the fallback's own
        // type, so each default matches its kind.
        if (t.kind == Kind::Integer)
            defaults.push_back({t.key, static_cast<std::int64_t>(t.fallback)});
        else
            defaults.push_back({t.key, t.fallback});
    }
    // Defaults go in before the fetch starts, because CopyRemoteSettings reads the config however
    // that fetch ends.
    services::Locator::remoteConfig().setDefaults(std::move(defaults));
    FetchDataAsync();
}

void AdManager::FetchDataAsync() {
    Log::info("Fetching data...");
    services::Locator::remoteConfig().fetch(std::chrono::seconds(0),
                                            [self = engine::Ref<AdManager>(this)](services::TaskEnd end) {
                                                if (self) self->FetchComplete(end);
                                            });
}

void AdManager::FetchComplete(services::TaskEnd fetchTask) {
    using services::FetchStatus;
    // The task's end only selects a log line; whether new values are activated depends on the
    // service's own fetch status, read below.
    switch (fetchTask) {
        case services::TaskEnd::Canceled:
            Log::info("Fetch canceled.");
            break;
        case services::TaskEnd::Faulted:
            Log::info("Fetch encountered an error.");
            break;
        case services::TaskEnd::Completed:
            Log::info("Fetch completed successfully!");
            break;
    }
    services::RemoteConfig& config = services::Locator::remoteConfig();
    const services::FetchInfo info = config.fetchInfo();
    switch (info.lastFetchStatus) {
        case FetchStatus::Success:
            // Activation must precede the copy at the end of this method, since fetched values are
            // not served by the getters until they are activated.
            config.activate();
            Log::info("Remote data loaded and ready (last fetch time " + timeText(info.fetchTime) + ").");
            break;
        case FetchStatus::Failure:
            if (info.lastFetchFailureReason == services::FetchFailureReason::Throttled)
                Log::info("Fetch throttled until " + timeText(info.throttledEndTime));
            else if (info.lastFetchFailureReason == services::FetchFailureReason::Error)
                Log::info("Fetch failed for unknown reason");
            break;
        case FetchStatus::Pending:
            Log::info("Latest Fetch call still pending.");
            break;
    }
    // Reached for every status. After a failed or pending fetch the copy works from the values the
    // config holds at that point.
    CopyRemoteSettings();
}

void AdManager::CopyRemoteSettings() {
    services::RemoteConfig& config = services::Locator::remoteConfig();
    for (const char* key : kCopyOrder) {
        // The result is dereferenced at once, so every key in kCopyOrder must also exist in the
        // tunables registry.
        const Tunable& t = *tunables::find(key);
        // A value that is no number, or one outside the range the game plays well in, keeps the
        // default: one bad key costs only itself.
        std::string why;
        const std::optional<double> v = tunables::check(t, config.getDouble(key), why);
        if (!v)
            Log::error(std::string(key) + ": the remote value '" + config.getString(key) + "' " + why +
                       "; the default " + services::RemoteConfigValues::numberText(t.fallback) + " stays");
        // Writes on both paths: a rejected value puts the fallback back, replacing whatever an
        // earlier copy had stored for this key.
        tunables::store(t, v ? *v : t.fallback);
        Log::info(std::string(key) + ": " + config.getString(key));
    }
}
