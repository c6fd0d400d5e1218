#include <cstdio>
#include <memory>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "levels/GameType.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ref.h"
#include "platform/sdl/RunWindowed.h"
#include "run/StairCreator.h"
#include "scene/Game.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// A finished bot run keeps going this long, so its end is seen through.
constexpr double kAfterEnd = 1.0;
// A headless run with no limit of its own stops after this much game time.
constexpr double kDefaultHeadlessSeconds = 120.0;

StairCreator* runController(engine::Engine& e) {
    engine::GameObject* cam = e.mainCamera();
    return cam ? cam->getComponent<StairCreator>() : nullptr;
}

nlohmann::json summaryOf(engine::Engine& e) {
    static const char* const modes[] = {"levels", "endless", "vs"};
    nlohmann::json j;
    const int type = LevelManager::type;
    j["mode"] = type >= 0 && type <= 2 ? modes[type] : "unknown";
    const StairCreator* sc = runController(e);
    if (type == Levels)
        j["level"] = LevelManager::levelId;
    else if (type == Multi && sc)
        j["level"] = sc->activeLevelId;
    else
        j["level"] = nullptr;
    j["seconds"] = std::round(e.time() * 100.0) / 100.0;
    j["frames"] = e.frameCount();
    j["colCount"] = sc ? sc->colCount : 0;
    j["score"] = sc ? sc->score : 0;
    j["currentCoin"] = sc ? sc->currentCoin : 0;
    if (sc && sc->finish)
        j["ended"] = sc->successFinish ? "success" : "failure";
    else
        j["ended"] = nullptr;
    return j;
}

// A bot run is over a moment after its run has ended.
class BotRunEnd {
public:
    explicit BotRunEnd(engine::Engine& e) : e_(e) {}
    bool reached() {
        if (!run_) run_ = runController(e_);  // looked up again only after a scene load
        const StairCreator* sc = run_.get();
        if (!sc || !sc->finish) return false;
        if (endedAt_ < 0) endedAt_ = e_.time();
        return e_.time() - endedAt_ >= kAfterEnd;
    }

private:
    engine::Engine& e_;
    engine::Ref<StairCreator> run_;
    double endedAt_ = -1.0;
};

int runHeadless(engine::Engine& e, const Options& o) {
    const bool limited = o.frames >= 0 || o.seconds >= 0;
    const double seconds = o.seconds >= 0 ? o.seconds : (limited ? -1.0 : kDefaultHeadlessSeconds);
    BotRunEnd end(e);
    while (true) {
        if (o.frames >= 0 && e.frameCount() >= o.frames) break;
        if (seconds >= 0 && e.time() >= seconds - 1e-9) break;
        e.step(kHeadlessFrame);
        if (o.game.autoplay && end.reached()) break;
    }
    return 0;
}

int runWindow(engine::Engine& e, Game& game, const Options& o) {
    engine::sdl::WindowOptions w;
    w.ui = &game.ui();
    w.width = o.windowWidth;
    w.height = o.windowHeight;
    w.vsync = o.vsync;
    w.frames = o.frames;
    w.seconds = o.seconds;
    w.screenshot = o.screenshot;
    w.printStats = o.stats;
    // A screenshot run is a picture of the game, not of the machine's speed: fixed frame steps
    // make it repeatable.
    if (!o.screenshot.empty()) w.fixedDt = 1.0 / 60.0;
    auto end = std::make_shared<BotRunEnd>(e);
    // With a frame or time limit the run goes to that limit, so the picture is taken where asked.
    if (o.game.autoplay && o.frames < 0 && o.seconds < 0) w.shouldStop = [end] { return end->reached(); };
    return engine::sdl::runWindowed(e, w);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto error = parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "ringhop: %s\n(see ringhop --help)\n", error->c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    engine::Log::setQuiet(options.quiet);

    engine::Engine e;
    Game game(e);
    if (auto error = game.start(options.game)) {
        std::fprintf(stderr, "ringhop: %s\n", error->c_str());
        return 1;
    }

    const int code = options.headless ? runHeadless(e, options) : runWindow(e, game, options);
    if (code == engine::sdl::kExitNoDisplay) return code;
    if (options.summary) std::cout << summaryOf(e).dump() << std::endl;
    return code;
}
