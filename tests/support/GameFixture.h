#pragma once

// The whole game on a data directory of its own, for the registry, catalogue, wallet and store
// tests: start-up exactly as the game does it, every log line captured, and the save files at
// hand to inspect or to take away between launches.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "scene/Game.h"

class GameFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    engine::LogCapture log;  // every line from set-up to tear-down
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Game> game;
    // Services a test brings; the game makes its own for those left empty.
    GameServices services;
    // How the game's own house ads fill, where the test brings no ads.
    services::AdFill adFill = services::AdFill::Fill;

    void SetUp() override {
        resetProcessState();
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("ringhop-game-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        quit();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts the game as a launch does: the registry opens while the first scene is built; the
    // scene itself (and with it the store catalogue) starts on the first frame.
    void launch() {
        GameConfig config;
        config.dataDir = dataDir().string();
        config.configDir = (dir / "config").string();
        config.seed = 1;
        config.adFill = adFill;
        game.reset();  // a game goes before its engine
        engine = std::make_unique<engine::Engine>();
        bringServices();
        config.services = services;
        game = std::make_unique<Game>(*engine);
        const std::optional<std::string> error = game->start(config);
        ASSERT_FALSE(error) << *error;
    }

    // Called once the engine is made and before the game starts: a test's services need the
    // engine's main-thread queue.
    virtual void bringServices() {}

    // Ends the process: the game goes and every class-wide field is back at its launch value.
    void quit() {
        game.reset();
        engine.reset();
        resetProcessState();
    }

    // Quits and launches again on the same save files.
    void relaunch() {
        quit();
        launch();
    }

    void frame() { engine->step(1.0f / 60.0f); }

    std::filesystem::path dataDir() const { return dir / "data"; }
    // A save file by its name, e.g. "/ccs_test_v1.dat".
    std::filesystem::path saveFile(const std::string& name) const { return dataDir().string() + name; }

    // What a save file holds once the saves handed over so far are written, read the way the game
    // reads it; nothing when it is missing or rejected.
    template <class T>
    std::optional<T> readSave(const std::string& name) const {
        services::Locator::saves().flush();
        T record;
        std::string error;
        if (recordfile::readRecord(saveFile(name).string(), record, error) != recordfile::ReadStatus::Read) return {};
        return record;
    }

    // The save files written since the log was last cleared, in order, one entry per save.
    std::vector<std::string> savesLogged() const {
        std::vector<std::string> saves;
        const std::string prefix = dataDir().string();
        const auto& lines = log.lines();
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].text.starts_with(prefix) && lines[i + 1].text == "data written")
                saves.push_back(lines[i].text.substr(prefix.size()));
        return saves;
    }

    int readsLogged() const {
        int n = 0;
        for (const auto& line : log.lines()) n += line.text.starts_with("Data read from ") ? 1 : 0;
        return n;
    }

    int linesLogged(const std::string& text) const {
        int n = 0;
        for (const auto& line : log.lines()) n += line.text == text ? 1 : 0;
        return n;
    }
};
