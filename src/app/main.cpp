#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "levels/GameType.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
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

int runHeadless(engine::Engine& e, const Options& o) {
    const bool limited = o.frames >= 0 || o.seconds >= 0;
    const double seconds = o.seconds >= 0 ? o.seconds : (limited ? -1.0 : kDefaultHeadlessSeconds);
    double endedAt = -1.0;
    while (true) {
        if (o.frames >= 0 && e.frameCount() >= o.frames) break;
        if (seconds >= 0 && e.time() >= seconds - 1e-9) break;
        e.step(kHeadlessFrame);
        const StairCreator* sc = runController(e);
        if (o.game.autoplay && sc && sc->finish) {
            if (endedAt < 0) endedAt = e.time();
            if (e.time() - endedAt >= kAfterEnd) break;
        }
    }
    return 0;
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

    int code = 0;
    if (options.headless) {
        code = runHeadless(e, options);
    } else {
        std::fprintf(stderr, "ringhop: no window can be opened by this build; use --headless\n");
        return 2;
    }
    if (options.summary) std::cout << summaryOf(e).dump() << std::endl;
    return code;
}
