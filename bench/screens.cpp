// The screens' UI headless: laying out the menu with the store open (what a frame of a drag or
// a glide costs the UI step), and a whole frame while the store's grid glides.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ui.h"
#include "platform/render/UiLayout.h"
#include "scene/Game.h"
#include "screens/StoreTabManager.h"

#include "HeadlessGame.h"

namespace {

namespace fs = std::filesystem;

struct StoreOpen : HeadlessGame {
    StoreOpen() : HeadlessGame("screens") {
        for (const auto& o : engine->objects())
            if (auto* store = o->getComponent<StoreTabManager>()) store->OpenPanel();
        for (int i = 0; i < 3; ++i) engine->step(1.0f / 60.0f);
    }
    engine::ScrollView* grid() {
        for (const auto& o : engine->objects())
            if (o->name == "BallsView") return o->getComponent<engine::ScrollView>();
        return nullptr;
    }
};

void BM_LayOutTheMenuWithTheStoreOpen(benchmark::State& state) {
    StoreOpen s;
    const auto frame = engine::render::CanvasFrame::fit(1080, 1920);
    std::vector<engine::render::UiElement> elements;
    for (auto _ : state) {
        engine::render::collectUi(*s.engine, frame, nullptr, elements);
        benchmark::DoNotOptimize(elements.data());
    }
    state.counters["elements"] = static_cast<double>(elements.size());
}
BENCHMARK(BM_LayOutTheMenuWithTheStoreOpen)->Unit(benchmark::kMicrosecond);

// A whole frame of the game under the open store while its grid glides.
void BM_FrameWhileTheGridGlides(benchmark::State& state) {
    StoreOpen s;
    engine::ScrollView* view = s.grid();
    for (auto _ : state) {
        state.PauseTiming();
        if (view->velocity == 0.0f) {
            // A fling: press, move fast, release; the glide runs on its own after that.
            engine::Input& in = s.engine->input();
            view->scrollTo(0.0f);
            in.press(540, 1200);
            s.engine->step(1.0f / 60.0f);
            for (float y = 1160; y >= 1040; y -= 40) {
                in.moveTo(540, y);
                s.engine->step(1.0f / 60.0f);
            }
            in.release();
        }
        state.ResumeTiming();
        s.engine->step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_FrameWhileTheGridGlides)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
