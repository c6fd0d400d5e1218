#pragma once

// A run of the real scene with scripted ads, remote settings, analytics and review prompt, on
// save files of its own: for the ends of runs, their screens, payouts and saves.

#include <string>
#include <vector>

#include "actors/Ball.h"
#include "ads/ServicesFixture.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/VSStat.h"
#include "levels/LevelManager.h"
#include "run/LevelEndFail.h"
#include "run/LevelEndSuccess.h"
#include "run/StairCreator.h"
#include "screens/MainMenuManager.h"

class RunEndFixture : public ServicesFixture {
protected:
    struct Run {
        int type = Levels;
        int level = 0;
        bool rewardedReady = false;
        // Leaves the run under the menu, unstarted, so the opponent waits for the test.
        bool holdOpponent = false;
        bool autoplay = false;
    };

    // Each run starts on fresh save files.
    void startRun(const Run& run) {
        std::filesystem::remove_all(dataDir());
        script = [this, run] {
            ads->rewardedReady = run.rewardedReady;
            ads->initialized = true;
        };
        ASSERT_NO_FATAL_FAILURE(launchGame(run.autoplay));
        LevelManager::type = run.type;
        LevelManager::Initialize();
        LevelManager::levelId = run.level;
        engine->clock().set(kLaunchTime);
        frames(3);
        // The player presses the menu's start control; an endless run has started by itself.
        if (!run.holdOpponent && LocalDBManager::paused) {
            MainMenuManager& menu = *engine->findByName("MainMenuManager")->getComponent<MainMenuManager>();
            menu.PlayGame(menu.MainMenuUI.get());
        }
        analytics->clear();
        log.clear();
    }

    // A launch as GameFixture's, with the bot in the scene when asked for.
    void launchGame(bool autoplay) {
        GameConfig config;
        config.dataDir = dataDir().string();
        config.configDir = (dir / "config").string();
        config.seed = 1;
        config.autoplay = autoplay;
        game.reset();  // a game goes before its engine
        engine = std::make_unique<engine::Engine>();
        bringServices();
        config.services = services;
        game = std::make_unique<Game>(*engine);
        const std::optional<std::string> error = game->start(config);
        ASSERT_FALSE(error) << *error;
    }

    StairCreator& sc() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    Ball& ball() { return *sc().ball->getComponent<Ball>(); }
    LevelEndFail& failScreen() { return *sc().levelEndFailUI->getComponent<LevelEndFail>(); }
    LevelEndFail& endlessScreen() { return *sc().levelEndEndlessUI->getComponent<LevelEndFail>(); }
    LevelEndSuccess& successScreen() { return *sc().levelEndSuccessUI->getComponent<LevelEndSuccess>(); }

    // One frame with exactly one fixed tick.
    void tick() { engine->step(engine::Engine::fixedDeltaTime); }

    // Game time passes in frames of 1/60 s.
    void play(double seconds) {
        const double until = engine->time() + seconds;
        while (engine->time() < until - 1e-9) frame();
    }

    // A tap anywhere, as a finger gives it: down in one frame, up in the next.
    void tap(float x = 540.0f, float y = 960.0f) {
        engine->input().press(x, y);
        frame();
        engine->input().release();
        frame();
    }

    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& e : analytics->events()) names.push_back(e.name);
        return names;
    }

    int savesOf(const std::string& file) const {
        int n = 0;
        for (const std::string& s : savesLogged()) n += s == file ? 1 : 0;
        return n;
    }

    int walletOnDisk() const { return readSave<CoinStore>("/ccs_test_v1.dat").value_or(CoinStore{-1}).coin; }
    LastLevel lastLevelOnDisk() const { return readSave<LastLevel>("/lls_test_v1.dat").value_or(LastLevel{-1, -1}); }
    VSStat tallyOnDisk() const { return readSave<VSStat>("/vss_test_v1.dat").value_or(VSStat{-1, -1}); }

    static bool shown(const engine::ObjectRef& obj) { return obj && obj->activeInHierarchy(); }
};
