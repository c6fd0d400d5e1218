// Encode and decode of each save record through its one declaration and the generic codec, and
// one coin save through the record store as the frame pays for it. scripts/bench-records sets
// these against Mono's BinaryFormatter.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/core/Log.h"

namespace {

// The same values the Mono bench mode uses.
CoinStore coinStore() { return CoinStore{1234}; }
LastLevel lastLevel() { return LastLevel{42, 1337}; }
VSStat vsStat() { return VSStat{53, 47}; }
Challenges challenges() {
    Challenges c;
    c.list = {"chl1", "chl2", "chl3"};
    return c;
}
KVStore<std::string, bool> ownedItems() {
    KVStore<std::string, bool> k;
    for (const char* name : {"basicBall", "blackBall", "goldBall"}) k.Update(name, true);
    return k;
}
KVStore<ItemType, std::string> activeTypes() {
    KVStore<ItemType, std::string> k;
    k.Update(ItemType::BallSkin, "basketballBall");
    return k;
}

// What the record store does on a save and a load.
template <class T>
void encode(benchmark::State& state, T record) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        encodeRecord(record, out);
        benchmark::DoNotOptimize(out.data());
    }
}

template <class T>
void decode(benchmark::State& state, T record) {
    const std::vector<uint8_t> bytes = encodeRecord(record);
    for (auto _ : state) {
        T back;
        nrbf::DecodeReport report;
        benchmark::DoNotOptimize(decodeRecord(std::span<const uint8_t>(bytes), back, report));
    }
}

// One coin save on the main thread: encode, and hand over to the background writer.
void save(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringhop-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Log::setQuiet(true);
    LocalDatabase<CoinStore> coins;
    coins.Initialize(dir.string(), "/ccs_test_v1.dat");
    for (auto _ : state) {
        coins.store->coin += 1;
        benchmark::DoNotOptimize(coins.SaveData());
    }
    static_cast<void>(coins.Flush());
    engine::Log::setQuiet(false);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK_CAPTURE(encode, CoinStore, coinStore());
BENCHMARK_CAPTURE(decode, CoinStore, coinStore());
BENCHMARK_CAPTURE(encode, LastLevel, lastLevel());
BENCHMARK_CAPTURE(decode, LastLevel, lastLevel());
BENCHMARK_CAPTURE(encode, VSStat, vsStat());
BENCHMARK_CAPTURE(decode, VSStat, vsStat());
BENCHMARK_CAPTURE(encode, Challenges, challenges());
BENCHMARK_CAPTURE(decode, Challenges, challenges());
BENCHMARK_CAPTURE(encode, OwnedItems, ownedItems());
BENCHMARK_CAPTURE(decode, OwnedItems, ownedItems());
BENCHMARK_CAPTURE(encode, ActiveTypes, activeTypes());
BENCHMARK_CAPTURE(decode, ActiveTypes, activeTypes());
BENCHMARK(save)->Name("save/CoinStore");

BENCHMARK_MAIN();
