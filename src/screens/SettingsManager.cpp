#include "screens/SettingsManager.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/SettingsStore.h"
#include "services/AdManager.h"

namespace {

bool stored(const char* key) { return services::Locator::settings().getInt(key, 1) != 0; }

std::string onOff(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

}  // namespace

bool SettingsManager::SoundOn() { return stored(kSoundKey); }
bool SettingsManager::MusicOn() { return stored(kMusicKey); }
bool SettingsManager::AnalyticsAllowed() { return stored(kAnalyticsKey); }

void SettingsManager::Set(const char* key, bool on) { services::Locator::settings().setInt(key, on ? 1 : 0); }

void SettingsManager::Apply(engine::Engine& engine) {
    engine.audio().sound = SoundOn();
    engine.audio().music = MusicOn();
    // Collection is switched on by the remote services' start-up, and only when the player allows.
    if (!AnalyticsAllowed()) services::Locator::analytics().setCollectionEnabled(false);
}

void SettingsManager::onCreate() { Apply(engine()); }

void SettingsManager::ToggleSound() {
    Set(kSoundKey, !SoundOn());
    Apply(engine());
    UpdateGUI();
}

void SettingsManager::ToggleMusic() {
    Set(kMusicKey, !MusicOn());
    Apply(engine());
    UpdateGUI();
}

void SettingsManager::ToggleAnalytics() {
    const bool on = !AnalyticsAllowed();
    Set(kAnalyticsKey, on);
    services::Analytics& analytics = services::Locator::analytics();
    if (!on) {
        analytics.setCollectionEnabled(false);
    } else {
        // Back on only where the start-up found the services it needs.
        engine::GameObject* holder = engine().findWithTag("AdManager");
        const AdManager* ads = holder ? holder->getComponent<AdManager>() : nullptr;
        if (ads && ads->dependencyStatus == services::DependencyStatus::Available) analytics.setCollectionEnabled(true);
    }
    UpdateGUI();
}

void SettingsManager::UpdateGUI() {
    if (soundText) soundText->text = onOff("SOUND", SoundOn());
    if (musicText) musicText->text = onOff("MUSIC", MusicOn());
    if (analyticsText) analyticsText->text = onOff("ANALYTICS", AnalyticsAllowed());
}
