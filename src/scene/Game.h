#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "data/DataDirectory.h"
#include "platform/net/HttpUrl.h"
#include "platform/render/UiInput.h"
#include "platform/services/Ads.h"

namespace engine {
class Engine;
}
namespace services {
class Analytics;
class RemoteConfig;
class ReviewPrompt;
class SettingsStore;
}  // namespace services

// Services a test brings to the game; the game makes its own for each left empty.
struct GameServices {
    services::Ads* ads = nullptr;
    services::RemoteConfig* remoteConfig = nullptr;
    services::Analytics* analytics = nullptr;
    services::ReviewPrompt* reviewPrompt = nullptr;
};

struct GameConfig {
    std::string dataDir;    // empty: $XDG_DATA_HOME/ringhop or ~/.local/share/ringhop
    std::string configDir;  // empty: $XDG_CONFIG_HOME/ringhop or ~/.config/ringhop
    std::string levelFile;  // empty: the shipped level text
    std::optional<std::uint64_t> seed;
    bool autoplay = false;
    bool humanBot = false;     // with autoplay: the player with a person's limits plays
    std::optional<int> mode;   // a GameType
    std::optional<int> level;  // a level index
    // No window: house ads (as with the bot at the controls) close by themselves at the end of
    // their time.
    bool headless = false;
    services::AdFill adFill = services::AdFill::Fill;
    // Tunables played with for the whole launch, as if the remote settings had sent them
    // (the playtest's sweeps); they stand in for the remote settings service.
    std::map<std::string, std::string> tunables;
    // Where the remote settings come from; empty: the "remoteConfigUrl" of settings.json, if any.
    std::string remoteConfigUrl;
    // Where analytics batches go; empty: the "analyticsCollectorUrl" of settings.json, if any.
    std::string analyticsCollectorUrl;
    // Opens an address in the system's browser (a window's backend has one); the review card's
    // "Rate" uses it.
    std::function<bool(const std::string&)> openUrl;
    GameServices services;
};

// The game on an engine: resources, services, the level text and the game scene. Owns the
// platform services it provides and takes them back when it goes.
class Game {
public:
    explicit Game(engine::Engine& engine);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Checks the data directory and the level text, then builds the first scene. On a problem
    // the player can fix (an unwritable directory, a bad level file) it returns the message.
    std::optional<std::string> start(const GameConfig& config);

    services::SettingsStore& settings() { return *settings_; }
    // The UI's answer to the pointer, run by the engine every frame; a window tells it its size.
    engine::render::UiInput& ui() { return ui_; }
    const std::string& dataDirectory() const { return dataDir_; }
    // The game is ending (a quit, a closed window, a signal): coins a run still owes go into the
    // wallet first.
    void settle();

    static std::string shippedLevelFile();
    // Gives the analytics' last batches their moment to go and closes the analytics, while the
    // log file is still open for what that says; nothing is collected after it.
    void closeAnalytics();

private:
    engine::Engine& engine_;
    void provideServices(const GameConfig& config);
    // The address given with the flag, else the one under the key in settings.json; nothing when
    // there is none, and a bad one is reported (without any credentials it held) with what
    // happens instead.
    std::optional<services::HttpUrl> address(const std::string& key, const std::string& otherwise,
                                             const std::string& fromFlag = "", const char* flag = "") const;

    std::unique_ptr<services::SettingsStore> settings_;
    engine::render::UiInput ui_;
    std::unique_ptr<services::Ads> ads_;
    std::unique_ptr<services::RemoteConfig> remoteConfig_;
    std::unique_ptr<services::Analytics> analytics_;
    std::unique_ptr<services::ReviewPrompt> reviewPrompt_;
    std::string dataDir_;
    std::optional<DataDirectoryLock> dataLock_;  // held while the game runs on the folder
    std::string configDir_;
};

// Puts every class-wide field of the game back to its launch value. Tests only.
void resetProcessState();
