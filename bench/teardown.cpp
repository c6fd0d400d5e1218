// Freeing a tower of n rings at the end of a frame: the time per ring stays flat as n grows when
// the free step is linear.
#include <benchmark/benchmark.h>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace {

void freeTower(benchmark::State& state) {
    const auto rings = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine e;
        engine::GameObject& tower = e.createObject("Cylinder");
        for (int i = 0; i < rings; ++i) {
            engine::GameObject& ring = e.createObject("CircleStair", &tower);
            auto& shape = ring.addComponent<engine::Collider>();
            shape.shape = engine::ShapeType::Box;
            ring.transform.setLocalPosition({0.0f, 2.0f * static_cast<float>(i + 1), 0.0f});
        }
        e.step(1.0f / 60.0f);
        state.ResumeTiming();
        e.destroy(tower);
        e.step(1.0f / 60.0f);
    }
    state.SetComplexityN(rings);
    state.counters["ns per ring"] = benchmark::Counter(
        static_cast<double>(rings), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(freeTower)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
