/*
 * Brings the game up around an engine and takes it down again. Starting runs in two halves: first
 * the data directory, its lock and the level text are checked, and a failure there returns its
 * text; then the settings, services and static managers are set and the main scene is loaded, with
 * no error return left. Services reach the rest of the program as plain pointers through the
 * Locator, while the ones built here stay owned by the Game. The destructor therefore withdraws
 * those pointers, and the per-frame UI step, before the members go.
 */
#include "scene/Game.h"

#include "ads/HousePromotions.h"
#include "data/DataDirectory.h"
#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelText.h"
#include "platform/core/AssetFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/AnalyticsJournal.h"
#include "platform/services/HouseAds.h"
#include "platform/services/HttpRemoteConfig.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewCard.h"
#include "platform/services/ScriptedRemoteConfig.h"
#include "platform/services/SettingsStore.h"
#include "run/StairCreator.h"
#include "scene/LevelPalette.h"
#include "scene/MainScene.h"
#include "scene/Templates.h"
#include "screens/PromotionLinks.h"
#include "store/CoinManager.h"
#include "store/PayoutPending.h"
#include "store/StoreResource.h"

Game::Game(engine::Engine& engine) : engine_(engine) {
    engine_.setUiStep([this] { ui_.step(engine_); });
}

// The null pointers are cast because the pointer type tells provide which service is being
// withdrawn.
Game::~Game() {
    engine_.setUiStep(nullptr);
    services::Locator::provide(static_cast<services::SettingsStore*>(nullptr));
    services::Locator::provide(static_cast<services::Ads*>(nullptr));
    services::Locator::provide(static_cast<services::RemoteConfig*>(nullptr));
    services::Locator::provide(static_cast<services::Analytics*>(nullptr));
    services::Locator::provide(static_cast<services::ReviewPrompt*>(nullptr));
    // These statics are cleared only while they still point at this engine, so a Game on another
    // engine that has set them since keeps its own.
    if (StoreResource::gameEngine == &engine_) StoreResource::gameEngine = nullptr;
    if (LevelManager::resources == &engine_.resources()) LevelManager::resources = nullptr;
}

void Game::settle() {
    if (StairCreator* run = StairCreator::Find(engine_)) run->SettlePayouts();
}

// Withdraws the pointer before destroying the journal, so nobody can fetch a dangling one from the
// Locator. A second call does nothing, and neither does one where the config supplied the
// analytics, since analytics_ is then null.
void Game::closeAnalytics() {
    if (!analytics_) return;
    services::Locator::provide(static_cast<services::Analytics*>(nullptr));
    analytics_.reset();
}

std::string Game::shippedLevelFile() { return engine::assetPath("levels.txt"); }

// Returns the text of the failure, or nullopt once the first scene is loaded.
std::optional<std::string> Game::start(const GameConfig& config) {
    std::string error;
    const std::string chosen = chooseDataDirectory(config.dataDir);
    const std::optional<std::string> dataDir = ensureDataDirectory(chosen, error);
    if (!dataDir) return error;
    dataDir_ = *dataDir;
    // A folder that can't be opened for the hold was just made and proved writable: a hold not had
    // is no reason to stop, an import at work is.
    bool busy = false;
    dataLock_ = DataDirectoryLock::take(dataDir_, DataDirectoryLock::Mode::Shared, busy);
    if (busy) return "the saves in " + dataDir_ + " are being imported; start the game again once that is done";

    // Only the shipped level file needs the asset folder here, so a level file named in the config
    // skips this check.
    if (config.levelFile.empty() && !engine::assetFolder())
        return "cannot find the game's data folder (share/ringhop beside the folder of the executable); reinstall the "
               "game";
    const std::string levelFile = config.levelFile.empty() ? shippedLevelFile() : config.levelFile;
    std::string levelText;
    // Both forms are kept: the parsed levels go to LevelManager and the raw text becomes the
    // "levels" resource.
    LevelText levels = readLevelFile(levelFile, &levelText);
    if (!levels.ok()) return levels.error->describe();
    if (auto e = levelCountError(levels, levelFile, kLevelsTheGameNeeds)) return *e;
    if (auto e = emptyLevelError(levels, levelFile)) return *e;
    // Levels count from zero: with 40 levels, 39 is accepted and 40 is refused. This has to stay
    // ahead of the move into Preparsed, after which the vector's size no longer tells the number
    // of levels.
    if (config.level && (*config.level < 0 || *config.level >= static_cast<int>(levels.levels.size())))
        return "--level " + std::to_string(*config.level) + ": the level text holds levels 0 to " +
               std::to_string(levels.levels.size() - 1);

    configDir_ = config.configDir.empty() ? services::SettingsStore::defaultDirectory() : config.configDir;
    // Must exist before provideServices, which reads addresses from it and hands it to the journal
    // and the review card.
    settings_ = std::make_unique<services::SettingsStore>(configDir_);
    services::Locator::provide(settings_.get());
    provideServices(config);

    // Seeded before the scene is built, so that draws made during loading already follow from the
    // seed.
    if (config.seed) engine_.random().seed(*config.seed);
    engine::Resources& res = engine_.resources();
    LevelManager::Preparsed(std::move(levels.levels));
    res.addText("levels", std::move(levelText));
    registerGameResources(res);
    LocalDBManager::rootPath = dataDir_;
    LevelManager::resources = &res;
    StoreResource::gameEngine = &engine_;
    if (config.mode) LevelManager::type = *config.mode;

    // The first scene starts before the remote settings land: it plays with the set tunables too.
    for (const auto& [key, text] : config.tunables) LocalDBManager::applyTunable(key, text);
    // The options are copied into the builder, which the engine keeps; a reference to config could
    // dangle when the scene is built again.
    const SceneOptions options{config.autoplay, config.humanBot};
    engine_.addScene("mainscene", [options](engine::Engine& e) { buildMainScene(e, options); });
    engine_.loadSceneNow(0);
    if (config.level) {
        // The registry is open now; read the catalogue and then choose the level asked for.
        LevelManager::Initialize();
        LevelManager::levelId = *config.level;
    }
    return std::nullopt;
}

// A non-empty flag value wins over the stored setting, and a bad one does not fall back to it.
// Empty text gives nullopt silently; text that does not parse gives nullopt and a log line ending
// in `otherwise`, which says what the player or operator goes without. A caller that passes
// fromFlag must pass flag too, as a std::string is built from it.
std::optional<services::HttpUrl> Game::address(const std::string& key, const std::string& otherwise,
                                               const std::string& fromFlag, const char* flag) const {
    const bool flagged = !fromFlag.empty();
    const std::string text = flagged ? fromFlag : settings_->getString(key);
    if (text.empty()) return std::nullopt;
    std::string why;
    std::optional<services::HttpUrl> url = services::parseHttpUrl(text, &why);
    if (!url)
        engine::Log::error((flagged ? std::string(flag) : "settings: " + key) + " '" +
                           services::withoutCredentials(text) + "' is not an http or https address (" + why + "); " +
                           otherwise);
    return url;
}

// Builds only the services the config did not supply; supplied ones are used but not owned. Needs
// settings_, configDir_ and dataDir_ to be set.
void Game::provideServices(const GameConfig& config) {
    const GameServices& given = config.services;
    engine::MainThreadQueue& mainThread = engine_.mainThread();
    if (!given.ads) {
        services::HouseAdsOptions house;
        house.fill = config.adFill;
        // Nobody at the screen to close a card: no window, or a bot at the controls.
        house.closeByThemselves = config.headless || config.autoplay;
        house.promotions = HousePromotions();
        // The manager is looked up at each opening instead of being captured, because scene
        // objects can be replaced while the ads live on. Without the manager or its PromotionLinks
        // the link is dropped.
        house.openLink = [&e = engine_](const std::string& link) {
            engine::GameObject* managers = e.findByName("MainMenuManager");
            if (auto* links = managers ? managers->getComponent<PromotionLinks>() : nullptr) links->Open(link);
        };
        ads_ = std::make_unique<services::HouseAds>(engine_, std::move(house));
    }
    // Tunables set in the config are served back as a successful fetch, so the later fetch agrees
    // with the values start applied directly. The remote address is not even read in this case.
    if (!given.remoteConfig && !config.tunables.empty()) {
        auto served = std::make_unique<services::ScriptedRemoteConfig>(mainThread);
        served->outcome = services::ScriptedRemoteConfig::FetchOutcome::Success;
        served->served = services::RemoteConfigValues::Map(config.tunables.begin(), config.tunables.end());
        remoteConfig_ = std::move(served);
    } else if (!given.remoteConfig) {
        std::optional<services::HttpUrl> from =
            address("remoteConfigUrl", "remote settings are not fetched", config.remoteConfigUrl, "--remote-config");
        // Built even without an address, so the Locator still has a remote config to offer.
        remoteConfig_ = std::make_unique<services::HttpRemoteConfig>(mainThread, std::move(from), configDir_);
    }
    if (!given.analytics) {
        services::AnalyticsJournalOptions journal;
        journal.directory = dataDir_;
        journal.collector = address("analyticsCollectorUrl", "analytics are only written to the journal",
                                    config.analyticsCollectorUrl, "--analytics-collector");
        journal.settings = settings_.get();
        journal.version = RINGHOP_VERSION;
#ifdef __EMSCRIPTEN__
        journal.platform = "web";
        // A page cannot wait for its fetches while it closes; whatever is on its way goes or not.
        journal.closeWait = std::chrono::milliseconds{0};
#endif
        analytics_ = std::make_unique<services::AnalyticsJournal>(std::move(journal));
    }
    if (!given.reviewPrompt) {
        services::ReviewCardOptions card;
        card.title = "Enjoying Ringhop?";
        card.body = "A rating helps other players find the tower. It only takes a moment.";
        // This address has no command-line flag; it comes from the settings alone.
        card.url = address("reviewUrl", "the player is not asked for a rating");
        card.openUrl = config.openUrl;
        card.closeByThemselves = config.headless || config.autoplay;
        reviewPrompt_ = std::make_unique<services::ReviewCard>(engine_, *settings_, std::move(card));
    }
    // A supplied service takes precedence, and its owned counterpart is null then.
    services::Locator::provide(given.ads ? given.ads : ads_.get());
    services::Locator::provide(given.remoteConfig ? given.remoteConfig : remoteConfig_.get());
    services::Locator::provide(given.analytics ? given.analytics : analytics_.get());
    services::Locator::provide(given.reviewPrompt ? given.reviewPrompt : reviewPrompt_.get());
}

// Clears static state that outlives a Game, so that another one in the same process does not
// inherit levels, coins or pending payouts. Call it between games, since a running one relies on
// this state.
void resetProcessState() {
    PromotionLinks::pendingSkin.clear();
    LevelManager::ResetForTests();
    LocalDBManager::ResetForTests();
    PayoutPending::ResetForTests();
    CoinManager::ResetForTests();
    StoreResource::ResetForTests();
    LevelPalette::resetForTests();
    services::Locator::reset();
}
