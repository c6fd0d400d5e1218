// What one frame costs as the scene grows by objects that hold no canvas: the game's menu frame
// (the engine's step with its ticks, the UI's answer to the pointer and the bot's look at the
// buttons) and the UI walk alone, with 0, 2,000 and 8,000 extra objects in the scene. Neither
// should grow with them: the UI starts from the canvases the engine keeps listed, and the
// searches by tag read the engine's index.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/Ui.h"
#include "platform/render/UiLayout.h"
#include "scene/Game.h"

#include "HeadlessGame.h"

namespace {

namespace fs = std::filesystem;

struct Menu : HeadlessGame {
    // The menu over the coming level's tower, with `extra` objects that hold no canvas: a tenth
    // of them carry a mesh renderer and a tag, the rest hang in small trees with no component.
    explicit Menu(long extra) : HeadlessGame("frame") {
        engine::GameObject* parent = nullptr;
        for (long i = 0; i < extra; ++i) {
            engine::GameObject& o = engine->createObject("Filler", i % 8 == 0 ? nullptr : parent);
            if (i % 8 == 0) parent = &o;
            if (i % 10 == 0) {
                o.addComponent<engine::MeshRenderer>();
                o.tag = "Filler";
            }
        }
        engine->step(1.0f / 60.0f);
    }
};

void extraObjects(benchmark::internal::Benchmark* b) { b->Arg(0)->Arg(2000)->Arg(8000); }

// One whole menu frame: the step (ticks, routines, the UI's answer to a held pointer, the end of
// the frame) and the UI laid out for drawing.
void BM_MenuFrame(benchmark::State& state) {
    Menu m(state.range(0));
    const auto frame = engine::render::CanvasFrame::fit(540, 960);
    std::vector<engine::render::UiElement> elements;
    engine::Input& input = m.engine->input();
    input.press(10.0f, 10.0f);  // held from here on: the UI follows it every frame
    for (auto _ : state) {
        m.engine->step(1.0f / 60.0f);
        engine::render::collectUi(*m.engine, frame, nullptr, elements);
        benchmark::DoNotOptimize(elements.data());
    }
    state.counters["objects"] = static_cast<double>(m.engine->objects().size());
    state.counters["ui elements"] = static_cast<double>(elements.size());
}
BENCHMARK(BM_MenuFrame)->Apply(extraObjects)->Unit(benchmark::kMicrosecond);

// The UI walk alone, as the renderer and the bot do it every frame.
void BM_UiWalk(benchmark::State& state) {
    Menu m(state.range(0));
    const auto frame = engine::render::CanvasFrame::fit(540, 960);
    std::vector<engine::render::UiElement> elements;
    for (auto _ : state) {
        engine::render::collectUi(*m.engine, frame, nullptr, elements);
        benchmark::DoNotOptimize(elements.data());
    }
    state.counters["objects"] = static_cast<double>(m.engine->objects().size());
    state.counters["ui elements"] = static_cast<double>(elements.size());
}
BENCHMARK(BM_UiWalk)->Apply(extraObjects)->Unit(benchmark::kMicrosecond);

// A search by tag, as the ball's shadow makes two of every frame.
void BM_FindAllWithTag(benchmark::State& state) {
    Menu m(state.range(0));
    std::size_t found = 0;
    for (auto _ : state) {
        found = m.engine->findAllWithTag("Stair").size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindAllWithTag)->Apply(extraObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
