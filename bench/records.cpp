// Encode and decode of each save record as the record store does them, the same through the
// object graph, and one coin save through the record store. scripts/bench-records sets these
// against Mono's BinaryFormatter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/KVStore.h"
#include "data/LocalDatabase.h"
#include "levels/LastLevel.h"
#include "levels/VSStat.h"
#include "platform/core/Log.h"
#include "platform/services/NrbfReader.h"
#include "platform/services/NrbfWriter.h"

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
        writeRecordBytes(record, out);
        benchmark::DoNotOptimize(out.data());
    }
}

template <class T>
void decode(benchmark::State& state, T record) {
    const std::vector<uint8_t> bytes = nrbf::write(toNrbf(record));
    for (auto _ : state) {
        T back;
        std::string error;
        benchmark::DoNotOptimize(decodeRecord(std::span<const uint8_t>(bytes), back, error));
    }
}

// Through the object graph, as ringhop-save and streams of other layouts go.
template <class T>
void graphEncode(benchmark::State& state, T record) {
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        nrbf::write(toNrbf(record), out);
        benchmark::DoNotOptimize(out.data());
    }
}

template <class T>
void graphDecode(benchmark::State& state, T record) {
    const std::vector<uint8_t> bytes = nrbf::write(toNrbf(record));
    for (auto _ : state) {
        const nrbf::ReadResult result = nrbf::read(bytes, recordReaderOptions());
        T back;
        std::string error;
        benchmark::DoNotOptimize(fromNrbf(result.document->root, back, error));
    }
}

void save(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringhop-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::Log::setQuiet(true);
    LocalDatabase<CoinStore> coins;
    coins.Initialize(dir.string(), "/ccs_test_v1.dat");
    for (auto _ : state) {
        coins.store->coin += 1;
        coins.SaveData();
    }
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
BENCHMARK_CAPTURE(graphEncode, CoinStore, coinStore());
BENCHMARK_CAPTURE(graphDecode, CoinStore, coinStore());
BENCHMARK_CAPTURE(graphEncode, Challenges, challenges());
BENCHMARK_CAPTURE(graphDecode, Challenges, challenges());
BENCHMARK_CAPTURE(graphEncode, OwnedItems, ownedItems());
BENCHMARK_CAPTURE(graphDecode, OwnedItems, ownedItems());
BENCHMARK_CAPTURE(graphEncode, ActiveTypes, activeTypes());
BENCHMARK_CAPTURE(graphDecode, ActiveTypes, activeTypes());
BENCHMARK(save)->Name("save/CoinStore");

BENCHMARK_MAIN();
