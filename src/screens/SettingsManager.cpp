/*
 * Runs the settings screen: the sound, music and analytics switches, the anonymous id, and moving
 * saves in and out as one bundle. A toggle stores the switch, brings the running services into
 * line and then redraws the labels from the stored values. Export and import both need a transfer
 * service and do nothing without one; import finishes later, in Imported, when the chosen file
 * arrives.
 */
#include "screens/SettingsManager.h"

#include <ctime>
#include <string>

#include "data/LocalDBManager.h"
#include "data/PlayerSwitches.h"
#include "data/SaveBundle.h"

#include "ads/AdManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "platform/files/SaveTransfer.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/SettingsStore.h"

namespace {

std::string onOff(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

}  // namespace

bool SettingsManager::SoundOn() { return playerswitches::soundOn(); }
bool SettingsManager::MusicOn() { return playerswitches::musicOn(); }
bool SettingsManager::AnalyticsAllowed() { return playerswitches::analyticsAllowed(); }

void SettingsManager::Set(const char* key, bool on) { playerswitches::set(key, on); }

// Copies the stored switches to the running services, so Set has to come before it. Analytics is
// only ever turned off here, never on.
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

// Does not go through Apply, because turning on needs a check that Apply lacks. When the ad
// manager is absent or its services are not available, the choice is still stored and shown, but
// collection is not started here.
void SettingsManager::ToggleAnalytics() {
    const bool on = !AnalyticsAllowed();
    Set(kAnalyticsKey, on);
    services::Analytics& analytics = services::Locator::analytics();
    if (!on) {
        analytics.setCollectionEnabled(false);
    } else {
        // Back on only where the start-up found the services it needs.
        const AdManager* ads = AdManager::Find(engine());
        if (ads && ads->dependencyStatus == services::DependencyStatus::Available) analytics.setCollectionEnabled(true);
    }
    UpdateGUI();
}

void SettingsManager::ResetAnalyticsId() {
    services::Locator::analytics().resetInstallId();
    engine::Log::info("analytics: a new anonymous id is in use");
    if (analyticsNote) analyticsNote->text = kNewIdNote;
}

// Labels are written from the stored switches rather than from what was pressed, so they show what
// was kept. A label that is not linked is skipped.
void SettingsManager::UpdateGUI() {
    if (soundText) soundText->text = onOff("SOUND", SoundOn());
    if (musicText) musicText->text = onOff("MUSIC", MusicOn());
    if (analyticsText) analyticsText->text = onOff("ANALYTICS", AnalyticsAllowed());
}

bool SettingsManager::SavesTransferable() { return services::Locator::saveTransfer() != nullptr; }

// Packs the saves under the root path and offers them as a zip named from the current time. A
// failed pack is logged, shown with its reason, and nothing is offered.
void SettingsManager::ExportSaves() {
    services::SaveTransfer* transfer = services::Locator::saveTransfer();
    if (!transfer) return;
    // The files must hold the last saves, not those still on their way to the disk.
    services::Locator::saves().flush();
    std::string error;
    const std::optional<std::vector<uint8_t>> bundle = savebundle::pack(LocalDBManager::rootPath, error);
    if (!bundle) {
        engine::Log::error("saves: the export failed: " + error);
        if (transferText) transferText->text = "Not exported: " + error;
        return;
    }
    const std::string name = savebundle::bundleName(static_cast<long long>(std::time(nullptr)));
    transfer->offer(name, "application/zip", *bundle);
    if (transferText) transferText->text = "Saved as " + name;
}

void SettingsManager::ImportSaves() {
    services::SaveTransfer* transfer = services::Locator::saveTransfer();
    if (!transfer) return;
    // The answer may come after this screen has gone, so the callback holds a Ref and checks it
    // instead of keeping a bare pointer.
    engine::Ref<SettingsManager> self(this);
    transfer->choose(".zip,application/zip", savebundle::kMaxBundleBytes,
                     [self](std::vector<uint8_t> bytes, const std::string& error) {
                         if (SettingsManager* settings = self.get()) settings->Imported(bytes, error);
                     });
}

// Every refusal ends in one place: entries stays empty when the chooser reported an error or the
// check failed, and is emptied when the install fails, with the reason in why. Only a bundle that
// passed the check causes a flush, and that flush must come before the install.
void SettingsManager::Imported(const std::vector<uint8_t>& bundle, const std::string& error) {
    services::SaveTransfer* transfer = services::Locator::saveTransfer();
    std::string why = error;
    std::optional<std::vector<storedzip::Entry>> entries;
    if (why.empty()) entries = savebundle::check(bundle, why);
    // A save still on its way would land on top of the imported file.
    if (entries) services::Locator::saves().flush();
    // Dropping the entries sends a failed install down the same refusal path, so the restart below
    // is not reached.
    if (entries && !savebundle::install(LocalDBManager::rootPath, *entries, why)) entries.reset();
    if (!entries) {
        engine::Log::error("saves: the import was refused: " + why);
        if (transferText) transferText->text = "Not imported: " + why;
        return;
    }
    engine::Log::info("saves: imported " + std::to_string(entries->size()) + " files; starting again on them");
    if (transferText) transferText->text = "Imported; starting again";
    // Last, so that the log line and the note are already in place when the game starts over on
    // the imported files.
    if (transfer) transfer->restart();
}
