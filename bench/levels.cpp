// Level text and generator costs: the game parses the whole text on its first scene start, and
// the curve builder draws and measures a large pool of candidates.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "levels/LevelCurve.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelText.h"
#include "platform/core/Random.h"

namespace {

std::string shippedText() {
    std::ifstream in(std::filesystem::path(RINGHOP_ASSET_DIR) / "levels.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ParseShippedLevelText(benchmark::State& state) {
    const std::string text = shippedText();
    for (auto _ : state) benchmark::DoNotOptimize(parseLevelText(text, "levels"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ParseShippedLevelText);

void GenerateBatchOf200(benchmark::State& state) {
    engine::Random rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(generateBatch(rng));
}
BENCHMARK(GenerateBatchOf200);

void BuildCurveOf150(benchmark::State& state) {
    for (auto _ : state) {
        engine::Random rng(1);
        benchmark::DoNotOptimize(buildLevelCurve(rng, 150));
    }
}
BENCHMARK(BuildCurveOf150)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
