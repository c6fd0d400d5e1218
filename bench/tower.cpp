// A frame of the bot's levelled run on a tall tower, 1,000 and 10,000 rings, alone and with the
// scene gathered for drawing as the window does it. The ball only ever
// meets the rings near it, so the two should cost the same.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/render/Frustum.h"
#include "platform/render/SceneCollector.h"
#include "scene/Game.h"

namespace {

namespace fs = std::filesystem;

// A level text of 95 levels whose first has `rings` rings, 40 degrees apart.
void writeLevels(const fs::path& file, long rings) {
    std::ofstream out(file);
    for (int level = 0; level < 96; ++level) {
        const long count = level == 0 ? rings : 20;
        for (long i = 0; i < count; ++i) out << (i ? "," : "") << (i * 40) % 360;
        out << '\n';
    }
}

// The main camera's view in the default 540x960 window, as the renderer makes it.
engine::render::Frustum cameraFrustum(const engine::Engine& engine) {
    const engine::GameObject& o = *engine.mainCamera();
    const auto& camera = *o.getComponent<engine::Camera>();
    const glm::vec3 position = o.transform.position();
    const glm::quat rotation = o.transform.rotation();
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::mat4 look = glm::lookAt(position, position + forward, rotation * glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 mirror = glm::scale(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f});
    const float nearPlane = std::max(camera.nearPlane, 0.001f);
    return engine::render::Frustum(glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)),
                                                    540.0f / 960.0f, nearPlane,
                                                    std::max(camera.farPlane, nearPlane * 2.0f)) *
                                   mirror * look);
}

// What the windowed loop does for a frame: the engine's step, or with `draw` the scene gathered
// for drawing after it.
void runTower(benchmark::State& state, bool draw) {
    const long rings = state.range(0);
    resetProcessState();
    engine::Log::setQuiet(true);
    const fs::path dir = fs::temp_directory_path() / "ringhop-bench-tower";
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeLevels(dir / "levels.txt", rings);
    {
        engine::Engine engine;
        Game game(engine);
        GameConfig c;
        c.dataDir = (dir / "data").string();
        c.configDir = (dir / "config").string();
        c.levelFile = (dir / "levels.txt").string();
        c.autoplay = true;
        c.seed = 1;
        if (auto error = game.start(c)) throw std::runtime_error(*error);
        for (int i = 0; i < 60; ++i) engine.step(1.0f / 60.0f);  // the run under way
        engine::render::SceneFrame frame;
        for (auto _ : state) {
            engine.step(1.0f / 60.0f);
            if (draw) {
                const engine::render::Frustum view = cameraFrustum(engine);
                engine::render::collectScene(engine, frame, &view);
            }
            benchmark::DoNotOptimize(frame.meshes.data());
        }
        if (draw) state.counters["meshes"] = static_cast<double>(frame.meshes.size());
        state.counters["objects"] = static_cast<double>(engine.objects().size());
    }
    resetProcessState();
    fs::remove_all(dir);
}
void BM_TallTowerFrame(benchmark::State& state) { runTower(state, false); }
void BM_TallTowerFrameGathered(benchmark::State& state) { runTower(state, true); }
// 1,200 frames: the same 20 s of play (some 25 landings, each trimming a ring) at both heights.
BENCHMARK(BM_TallTowerFrame)->Arg(1000)->Arg(10000)->Iterations(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TallTowerFrameGathered)->Arg(1000)->Arg(10000)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
