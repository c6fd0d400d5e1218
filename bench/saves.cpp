// What a save costs the frame, and how many file writes a coin payout of 500 coins makes: each
// coin is saved at once, and the save queue gathers a burst into a few writes of the newest bytes.
// And what one line of the log file costs.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "data/CoinStore.h"
#include "data/LocalDatabase.h"
#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"

namespace {

std::filesystem::path scratchFolder(const char* what) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ringhop-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The frame's share of one coin save.
void coinSave(benchmark::State& state) {
    const auto dir = scratchFolder("coin");
    engine::Log::setQuiet(true);
    services::ThreadedSaveQueue queue;
    services::Locator::provideSaves(&queue);
    LocalDatabase<CoinStore> coins;
    coins.Initialize(dir.string(), "/ccs_test_v1.dat");
    for (auto _ : state) {
        coins.store->coin += 1;
        benchmark::DoNotOptimize(coins.SaveData());
    }
    static_cast<void>(coins.Flush());
    services::Locator::provideSaves(nullptr);
    engine::Log::setQuiet(false);
    std::filesystem::remove_all(dir);
}

// 500 coins paid one by one, range(0) coins a second (0: as fast as the frame can): the file
// writes it takes, and the longest a single save held the frame.
void payout(benchmark::State& state) {
    const auto dir = scratchFolder("payout");
    engine::Log::setQuiet(true);
    const long perSecond = state.range(0);
    double writes = 0;
    double longest = 0;
    for (auto _ : state) {
        services::ThreadedSaveQueue queue;
        services::Locator::provideSaves(&queue);
        LocalDatabase<CoinStore> coins;
        coins.Initialize(dir.string(), "/ccs_test_v1.dat");
        const size_t before = queue.writes();
        const auto start = std::chrono::steady_clock::now();
        for (int coin = 0; coin < 500; ++coin) {
            if (perSecond > 0)
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 * coin / perSecond));
            const auto t0 = std::chrono::steady_clock::now();
            coins.store->coin += 1;
            benchmark::DoNotOptimize(coins.SaveData());
            longest = std::max(
                longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        static_cast<void>(coins.Flush());
        writes += static_cast<double>(queue.writes() - before);
        services::Locator::provideSaves(nullptr);
    }
    state.counters["file writes"] = benchmark::Counter(writes, benchmark::Counter::kAvgIterations);
    state.counters["longest save us"] = longest;
    engine::Log::setQuiet(false);
    std::filesystem::remove_all(dir);
}

// One information line into the kept log file: the time stamp, the write and the free-space check
// that keeps the log off the saves' reserve.
void logLine(benchmark::State& state) {
    const auto dir = scratchFolder("log");
    engine::Log::holdForFile();
    std::string why;
    if (!engine::Log::keepFile((dir / "ringhop.log").string(), why)) state.SkipWithError(why.c_str());
    for (auto _ : state) engine::Log::info("coincount12345");
    engine::Log::closeFile();
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(logLine)->Name("log/fileLine");
BENCHMARK(coinSave)->Name("save/CoinStore");
BENCHMARK(payout)
    ->Name("payout500")
    ->Arg(0)
    ->Arg(60)
    ->Arg(250)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
