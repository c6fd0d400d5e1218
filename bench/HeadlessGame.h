#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "scene/Game.h"

// The game started headless on a fresh folder of saves, on the menu after its first frames, for
// a benchmark to measure; everything goes, folder too, with it.
struct HeadlessGame {
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Game> game;

    explicit HeadlessGame(const std::string& name)
        : dir(std::filesystem::temp_directory_path() / ("ringhop-bench-" + name)) {
        resetProcessState();
        engine::Log::setQuiet(true);
        std::filesystem::remove_all(dir);
        engine = std::make_unique<engine::Engine>();
        game = std::make_unique<Game>(*engine);
        GameConfig c;
        c.dataDir = (dir / "data").string();
        c.configDir = (dir / "config").string();
        c.seed = 1;
        if (auto error = game->start(c)) throw std::runtime_error(*error);
        for (int i = 0; i < 3; ++i) engine->step(1.0f / 60.0f);
    }
    ~HeadlessGame() {
        game.reset();
        engine.reset();
        resetProcessState();
        std::filesystem::remove_all(dir);
    }
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
};
