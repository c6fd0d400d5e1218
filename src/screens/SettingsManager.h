#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

namespace engine {
class Engine;
}

// The player's settings: sound effects, music and analytics, each on or off, kept in the
// settings store (1 on, 0 off; absent means on). Turning analytics off stops the logger from
// keeping or sending anything; the ads' fill is no player setting.
class SettingsManager : public engine::Component {
public:
    static constexpr const char* kSoundKey = "sound";
    static constexpr const char* kMusicKey = "music";
    static constexpr const char* kAnalyticsKey = "analytics";

    engine::Ref<engine::TextLabel> soundText;
    engine::Ref<engine::TextLabel> musicText;
    engine::Ref<engine::TextLabel> analyticsText;

    // The stored settings take effect as the scene is made, before anything plays or logs.
    void onCreate() override;
    void onStart() override { UpdateGUI(); }

    void ToggleSound();
    void ToggleMusic();
    void ToggleAnalytics();
    void UpdateGUI();

    static bool SoundOn();
    static bool MusicOn();
    static bool AnalyticsAllowed();
    // Puts the stored settings into the engine's audio and the analytics collection.
    static void Apply(engine::Engine& engine);

private:
    static void Set(const char* key, bool on);
};
