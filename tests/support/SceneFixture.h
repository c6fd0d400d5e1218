#pragma once

// A headless game on a fresh data directory, for scene and play tests: the real scene, driven by
// fixed ticks and pointer input.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "actors/Ball.h"
#include "actors/StairBase.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "run/StairCreator.h"
#include "scene/Game.h"

class SceneFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Game> game;

    void SetUp() override {
        resetProcessState();
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("ringhop-scene-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        engine::Log::setQuiet(true);
    }

    void TearDown() override {
        game.reset();
        engine.reset();
        resetProcessState();
        engine::Log::setQuiet(false);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts a game; `levels` replaces the first lines of the shipped level text.
    void start(GameConfig config = {}, const std::vector<std::string>& levels = {}) {
        config.dataDir = (dir / "data").string();
        config.configDir = (dir / "config").string();
        if (!config.seed) config.seed = 1;
        if (!levels.empty()) config.levelFile = writeLevels(levels);
        // A second start in one test replaces the first game, which goes before its engine.
        game.reset();
        engine = std::make_unique<engine::Engine>();
        game = std::make_unique<Game>(*engine);
        auto error = game->start(config);
        ASSERT_FALSE(error) << *error;
    }

    // Taps what shows `text` (a label or a button's name) with the pointer, as a finger would:
    // down in one frame, up in the next.
    void tap(const std::string& text) {
        engine::Input& in = engine->input();
        const auto frame = engine::render::CanvasFrame::fit(in.screenWidth, in.screenHeight);
        const auto found = engine::render::findReachable(engine::render::collectUi(*engine, frame), text);
        ASSERT_EQ(found.size(), 1u) << "\"" << text << "\" on screen";
        const glm::vec4 px = frame.toScreen(found.front().rect);
        in.press(px.x + px.z / 2.0f, px.y + px.w / 2.0f);
        frames(1);
        in.release();
        frames(1);
    }

    // Starts the run under the menu with its start control.
    void pressStart() {
        ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
        ASSERT_FALSE(LocalDBManager::paused);
    }

    std::string writeLevels(const std::vector<std::string>& first) {
        std::ifstream shipped(Game::shippedLevelFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(shipped, line);) lines.push_back(line);
        for (std::size_t i = 0; i < first.size(); ++i) lines[i] = first[i];
        const auto path = dir / "levels.txt";
        std::ofstream out(path);
        for (const auto& l : lines) out << l << '\n';
        return path.string();
    }

    StairCreator& sc() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    Ball& ball() { return *sc().ball->getComponent<Ball>(); }
    engine::GameObject& ring(int i) { return *sc().stairlist.at(static_cast<std::size_t>(i)); }
    engine::GameObject& stairOf(engine::GameObject& ringObject) { return *ringObject.find("stair"); }

    // One frame with exactly one fixed tick.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) engine->step(engine::Engine::fixedDeltaTime);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine->step(1.0f / 60.0f);
    }
    float ballY() { return sc().ball->transform.position().y; }
    float towerYaw() { return sc().Cylinder->transform.eulerAngles().y; }

    // Turns the tower so that the ring's stair piece lies under the ball.
    void alignUnder(engine::GameObject& ringObject) {
        sc().Cylinder->transform.setEulerAngles({0, -ringObject.transform.localEulerAngles().y, 0});
    }

    // Drops the ball onto the ring's stair piece from just above it; returns the ticks it took.
    int landOn(engine::GameObject& ringObject) {
        alignUnder(ringObject);
        placeBall(ringObject.transform.position().y + 0.4f, -3.0f);
        const int before = sc().colCount;
        const float speedBefore = ball().speed;
        for (int i = 1; i <= 10; ++i) {
            tick();
            if (sc().colCount != before || ball().speed > speedBefore) return i;
        }
        return -1;
    }

    // Holds the ball still just above a point, so a test decides when it lands.
    void placeBall(float y, float speed = 0.0f) {
        glm::vec3 p = sc().ball->transform.position();
        sc().ball->transform.setPosition({p.x, y, p.z});
        ball().speed = speed;
    }
};
