#include "platform/services/Locator.h"

#include <memory>

#include "platform/core/MainThreadQueue.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/AnalyticsRecorder.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ScriptedRemoteConfig.h"
#include "platform/services/ScriptedReviewPrompt.h"
#include "platform/services/SettingsStore.h"

namespace services {
namespace {

// The queue is declared first because ads and remoteConfig are built with a reference to it, and
// members are destroyed in reverse order.
struct StandIns {
    // Nothing drains it: what the stand-ins post waits there, unanswered.
    engine::MainThreadQueue idle;
    SettingsStore settings;
    ScriptedAds ads{idle};
    ScriptedRemoteConfig remoteConfig{idle};
    AnalyticsRecorder analytics;
    ScriptedReviewPrompt reviewPrompt;

    StandIns() {
        ads.interstitialReady = false;
        ads.rewardedReady = false;
    }
};

struct Slots {
    SettingsStore* settings = nullptr;
    Ads* ads = nullptr;
    RemoteConfig* remoteConfig = nullptr;
    Analytics* analytics = nullptr;
    ReviewPrompt* reviewPrompt = nullptr;
    SaveTransfer* saveTransfer = nullptr;
    // Held by pointer so that reset() can replace the whole set at once.
    std::unique_ptr<StandIns> standIns = std::make_unique<StandIns>();
};

Slots& slots() {
    static Slots s;
    return s;
}

template <class T>
T& chosen(T* provided, T& standIn) {
    return provided ? *provided : standIn;
}

SaveQueue*& savesSlot() {
    static SaveQueue* slot = nullptr;
    return slot;
}

// Lives until the process ends, and writes what is left as it goes.
SaveQueue& backgroundSaves() {
    static ThreadedSaveQueue queue;
    return queue;
}

}  // namespace

// The background queue is created only when this is first called with nothing provided.
SaveQueue& Locator::saves() {
    SaveQueue* q = savesSlot();
    return q ? *q : backgroundSaves();
}

void Locator::provideSaves(SaveQueue* queue) { savesSlot() = queue; }

SettingsStore& Locator::settings() { return chosen(slots().settings, slots().standIns->settings); }
void Locator::provide(SettingsStore* store) { slots().settings = store; }

// T is spelled out because the two arguments would deduce different types, Ads and ScriptedAds.
Ads& Locator::ads() { return chosen<Ads>(slots().ads, slots().standIns->ads); }
void Locator::provide(Ads* ads) { slots().ads = ads; }

RemoteConfig& Locator::remoteConfig() {
    return chosen<RemoteConfig>(slots().remoteConfig, slots().standIns->remoteConfig);
}
void Locator::provide(RemoteConfig* remoteConfig) { slots().remoteConfig = remoteConfig; }

Analytics& Locator::analytics() { return chosen<Analytics>(slots().analytics, slots().standIns->analytics); }
void Locator::provide(Analytics* analytics) { slots().analytics = analytics; }

ReviewPrompt& Locator::reviewPrompt() {
    return chosen<ReviewPrompt>(slots().reviewPrompt, slots().standIns->reviewPrompt);
}
void Locator::provide(ReviewPrompt* reviewPrompt) { slots().reviewPrompt = reviewPrompt; }

// Null when none was provided, so callers must check.
SaveTransfer* Locator::saveTransfer() { return slots().saveTransfer; }
void Locator::provide(SaveTransfer* transfer) { slots().saveTransfer = transfer; }

void Locator::reset() {
    // Must come before the slot is cleared; afterwards saves() would return the background queue
    // and the provided one would go unflushed.
    saves().flush();
    savesSlot() = nullptr;
    Slots& s = slots();
    s.settings = nullptr;
    s.ads = nullptr;
    s.remoteConfig = nullptr;
    s.analytics = nullptr;
    s.reviewPrompt = nullptr;
    s.saveTransfer = nullptr;
    s.standIns = std::make_unique<StandIns>();
}

}  // namespace services
