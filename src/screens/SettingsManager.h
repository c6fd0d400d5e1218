#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/PlayerSwitches.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

namespace engine {
class Engine;
}

// The player's settings: sound effects, music and analytics, each on or off, kept in the
// settings store (1 on, 0 off; absent means on). Turning analytics off stops the logger from
// keeping or sending anything; the ads' fill is no player setting. Where the platform can hand
// the player a file (a browser), the saves go out as one file and come back in from one.
class SettingsManager : public engine::Component {
public:
    static constexpr const char* kSoundKey = playerswitches::kSoundKey;
    static constexpr const char* kMusicKey = playerswitches::kMusicKey;
    static constexpr const char* kAnalyticsKey = playerswitches::kAnalyticsKey;

    engine::Ref<engine::TextLabel> soundText;
    engine::Ref<engine::TextLabel> musicText;
    engine::Ref<engine::TextLabel> analyticsText;
    engine::Ref<engine::TextLabel> analyticsNote;  // what analytics are, and that the id changed
    engine::Ref<engine::TextLabel> transferText;   // how the last export or import went

    static constexpr const char* kAnalyticsNote = "Anonymous play statistics; off, nothing is kept or sent.";
    static constexpr const char* kNewIdNote = "A new anonymous id is in use; nothing links it to the old one.";

    // The stored settings take effect as the scene is made, before anything plays or logs.
    void onCreate() override;
    void onStart() override { UpdateGUI(); }

    void ToggleSound();
    void ToggleMusic();
    void ToggleAnalytics();
    // The statistics go on under a new random id, as from a new install.
    void ResetAnalyticsId();
    void UpdateGUI();
    // Offers the save files as one bundle to download.
    void ExportSaves();
    // Asks for a bundle; one whose every file checks out replaces the saves, keeping the old ones
    // aside, and the game starts afresh on it. Anything else changes nothing and says why.
    void ImportSaves();
    void Imported(const std::vector<uint8_t>& bundle, const std::string& error);
    // Whether the platform offers the export and import (a browser does, a desktop has its folder).
    static bool SavesTransferable();

    static bool SoundOn();
    static bool MusicOn();
    static bool AnalyticsAllowed();
    // Puts the stored settings into the engine's audio and the analytics collection.
    static void Apply(engine::Engine& engine);

private:
    static void Set(const char* key, bool on);
};
