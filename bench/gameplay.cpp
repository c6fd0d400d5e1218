// The game scene headless: a whole levelled bot run, ten runs one after another with their
// payouts, result screens and saves, building a 44-ring tower, and heap allocations per fixed tick
// while climbing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "CountingAllocator.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"
#include "run/StairCreator.h"
#include "scene/Game.h"

namespace {

namespace fs = std::filesystem;

struct Session {
    fs::path dir;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<Game> game;

    explicit Session(bool autoplay, const std::string& levelFile = "", std::uint64_t seed = 1) {
        resetProcessState();
        engine::Log::setQuiet(true);
        dir = fs::temp_directory_path() / ("ringhop-bench-" + std::to_string(seed));
        fs::remove_all(dir);
        engine = std::make_unique<engine::Engine>();
        game = std::make_unique<Game>(*engine);
        GameConfig c;
        c.dataDir = (dir / "data").string();
        c.configDir = (dir / "config").string();
        c.autoplay = autoplay;
        c.seed = seed;
        c.levelFile = levelFile;
        if (auto error = game->start(c)) throw std::runtime_error(*error);
    }
    ~Session() {
        game.reset();
        engine.reset();
        resetProcessState();
        fs::remove_all(dir);
    }
    StairCreator& sc() { return *engine->mainCamera()->getComponent<StairCreator>(); }
};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The bot playing level 1 from the scene's first frame to its reported success, in 1/60 s frames.
// The time reported is that of the run's frames alone: making the game, and the saves' writer
// finishing its files when it goes, are left out. game_s/wall_s is game time simulated per
// second of that time; game_s/cpu_s per second of this thread's processor time in it, which a
// loaded machine moves less (the saves are written on a thread of their own).
void BM_LevelledBotRun(benchmark::State& state) {
    double gameSeconds = 0.0, wallSeconds = 0.0, cpuSeconds = 0.0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Session>(true);
        const StairCreator& run = s->sc();  // the scene is not reloaded during the run
        const long firstFrame = s->engine->frameCount();
        const double startTime = s->engine->time();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = threadCpuSeconds();
        while (!run.finish && s->engine->time() < 200.0) s->engine->step(1.0f / 60.0f);
        const double cpu = threadCpuSeconds() - c0;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        cpuSeconds += cpu;
        gameSeconds += s->engine->time() - startTime;
        frames += s->engine->frameCount() - firstFrame;
        if (!run.successFinish) state.SkipWithError("the bot did not finish the level");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    state.counters["game_s/wall_s"] = gameSeconds / wallSeconds;
    state.counters["game_s/cpu_s"] = gameSeconds / cpuSeconds;
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelledBotRun)->UseManualTime()->Unit(benchmark::kMillisecond);

// The bot playing levels 1 to 10 as `--headless --autoplay --runs 10` does: each run's climb, its
// coins paid one by one (each coin saved), the result screen and the next level, until the tenth
// result screen is up; then the saves still on their way are waited for, as the game does at
// exit. game_s/wall_s is what the whole-process ratio to real time comes to without the process's
// start (loading its libraries, reading the level text) and the file system's own work at exit.
// Counts ended runs as the game binary's --runs does: one per scene load, the last done once its
// result screen is up.
struct RunCount {
    explicit RunCount(engine::Engine& e) : engine(e) {}
    engine::Engine& engine;
    engine::Ref<StairCreator> run;
    bool counted = false;
    int ended = 0;

    bool reached(int wanted) {
        if (!run) {
            engine::GameObject* cam = engine.mainCamera();
            run = cam ? cam->getComponent<StairCreator>() : nullptr;
            counted = false;
        }
        const StairCreator* sc = run.get();
        if (!sc || !sc->finish) return false;
        if (!counted) {
            counted = true;
            ++ended;
        }
        return ended >= wanted && sc->endShown();
    }
};

void BM_TenBotRunsWithTheirPayouts(benchmark::State& state) {
    double gameSeconds = 0.0, wallSeconds = 0.0, flushSeconds = 0.0;
    long frames = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<Session>(true);
        RunCount ended(*s->engine);
        const long firstFrame = s->engine->frameCount();
        const double startTime = s->engine->time();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        do {
            s->engine->step(1.0f / 60.0f);
        } while (!ended.reached(10) && s->engine->time() < 2000.0);
        const auto t1 = std::chrono::steady_clock::now();
        services::Locator::saves().flush();
        const auto t2 = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(t2 - t0).count();
        state.SetIterationTime(wall);
        wallSeconds += wall;
        flushSeconds += std::chrono::duration<double>(t2 - t1).count();
        gameSeconds += s->engine->time() - startTime;
        frames += s->engine->frameCount() - firstFrame;
        runs += ended.ended;
        if (ended.ended < 10) state.SkipWithError("the bot did not end ten runs");
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["game_s/wall_s"] = gameSeconds / wallSeconds;
    state.counters["game_s"] = gameSeconds / n;
    state.counters["frames"] = static_cast<double>(frames) / n;
    state.counters["runs"] = static_cast<double>(runs) / n;
    state.counters["exit_flush_ms"] = 1000.0 * flushSeconds / n;
}
BENCHMARK(BM_TenBotRunsWithTheirPayouts)->UseManualTime()->Unit(benchmark::kMillisecond);

std::string longLevelFile() {
    const fs::path path = fs::temp_directory_path() / "ringhop-bench-levels.txt";
    std::ifstream shipped(Game::shippedLevelFile());
    std::ofstream out(path);
    std::string line;
    std::getline(shipped, line);
    for (int i = 0; i < 44; ++i) out << (i ? "," : "") << (i * 23) % 360;
    out << '\n';
    while (std::getline(shipped, line)) out << line << '\n';
    return path.string();
}

// The levelled tower of 44 rings with its 57 coin rings and finish marker, as built at the run
// controller's scene start.
void BM_Build44RingTower(benchmark::State& state) {
    const std::string file = longLevelFile();
    Session s(false, file);
    for (auto _ : state) {
        state.PauseTiming();
        s.engine->loadScene(0);
        s.engine->step(0.0f);  // the reload happens at the end of this frame
        StairCreator& sc = s.sc();
        state.ResumeTiming();
        sc.onStart();  // the scene start: sky, skin and the tower
        benchmark::DoNotOptimize(sc.stairs.size());
    }
    state.counters["rings"] = static_cast<double>(s.sc().stairs.size());
}
BENCHMARK(BM_Build44RingTower)->Unit(benchmark::kMicrosecond);

// Heap allocations per fixed tick while the bot climbs (after the tower is built).
void BM_AllocationsPerTickWhileClimbing(benchmark::State& state) {
    Session s(true);
    for (int i = 0; i < 30; ++i) s.engine->step(1.0f / 60.0f);
    long ticks = 0;
    const long before = bench::allocations.load();
    for (auto _ : state) {
        if (s.sc().finish) {
            state.SkipWithError("the run ended before the measurement did");
            break;
        }
        s.engine->step(engine::Engine::fixedDeltaTime);
        ++ticks;
    }
    state.counters["allocs/tick"] =
        static_cast<double>(bench::allocations.load() - before) / static_cast<double>(ticks);
}
BENCHMARK(BM_AllocationsPerTickWhileClimbing)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
