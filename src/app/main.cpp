#include <cstdio>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/Options.h"
#include "app/ScriptDriver.h"
#include "app/StopSignal.h"
#include "app/Summary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateLibrary.h"
#include "platform/files/SaveQueue.h"
#include "platform/sdl/WindowLibrary.h"
#include "platform/services/Locator.h"
#include "scene/Game.h"

namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
// The log of the latest launch, beside the saves; the one before it is kept with ".1" added.
constexpr const char* kLogFileName = "ringhop.log";
// A headless run with no limit of its own stops after this much game time for each run asked for.
constexpr double kDefaultHeadlessSeconds = 120.0;

int runHeadless(engine::Engine& e, const Options& o, EndedRuns& runs, ScriptDriver* script) {
    // A script says itself when it is done.
    const bool limited = o.frames >= 0 || o.seconds >= 0 || script;
    const double seconds = o.seconds >= 0 ? o.seconds : (limited ? -1.0 : kDefaultHeadlessSeconds * o.runs);
    while (true) {
        if (o.frames >= 0 && e.frameCount() >= o.frames) break;
        if (seconds >= 0 && e.unscaledTime() >= seconds - 1e-9) break;
        if (script && !script->beforeFrame()) break;
        e.step(kHeadlessFrame);
        if (e.quitRequested() || stopsignal::received()) break;
        // Runs are counted for the summary either way; a script goes on past them.
        if (runs.reached() && !script) break;
    }
    if (script) script->gameEnded();
    return script ? script->exitCode() : 0;
}

// The window's library, opened on first need; nothing, with the reason on the console, when it
// can't be.
const engine::sdl::WindowLibrary* windowLibrary() {
    static const engine::sdl::WindowLibrary* library = [] {
        std::string error;
        const auto* found = engine::privateLibraryEntry<engine::sdl::WindowLibrary>(
            engine::sdl::kWindowLibraryFile, engine::sdl::kWindowLibrarySymbol, engine::sdl::kWindowLibraryVersion,
            error);
        if (!found) std::fprintf(stderr, "ringhop: no window: %s (--headless runs without one)\n", error.c_str());
        return found;
    }();
    return library;
}

int runWindow(engine::Engine& e, Game& game, const Options& o, std::shared_ptr<EndedRuns> runs, ScriptDriver* script) {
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
    // With a frame or time limit the run goes to that limit, so the picture is taken where asked;
    // a player's window stays open. The ended runs are counted for the summary all the same.
    const bool stopAtEnd = o.game.autoplay && o.frames < 0 && o.seconds < 0;
    w.shouldStop = [runs, stopAtEnd] { return (runs->reached() && stopAtEnd) || stopsignal::received(); };
    if (script) {
        w.shouldStop = [runs, script] {
            runs->reached();
            return stopsignal::received() || !script->beforeFrame();
        };
        w.screenshotNow = [script] { return script->screenshotWanted(); };
        w.screenshotSaved = [script](const std::string& path, bool saved) { script->screenshotSaved(path, saved); };
    }
    const engine::sdl::WindowLibrary* window = windowLibrary();
    if (!window) return engine::sdl::kExitFailure;
    const int code = window->runWindowed(e, w, nullptr);
    if (script) script->gameEnded();
    return code == engine::sdl::kExitOk && script ? script->exitCode() : code;
}

// Waits for the saves still on their way to the disk. A file whose last write failed is named on
// the console: the progress it should hold is lost when the game ends, and the exit code says so.
bool savedEverything() {
    services::SaveQueue& saves = services::Locator::saves();
    saves.flush();
    const std::vector<services::SaveProblem> problems = saves.problems();
    for (const services::SaveProblem& p : problems)
        std::fprintf(stderr, "ringhop: progress was not saved at exit: %s\n", p.error.c_str());
    return problems.empty();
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
    stopsignal::install();
    engine::Log::setQuiet(options.quiet);
    engine::Log::setVerbose(options.verbose);
    // The diagnostics of start-up wait for the log file, which lives in the data folder that
    // start-up settles on.
    engine::Log::holdForFile();

    // The script is read first, so a mistake in it is reported before anything is saved.
    std::vector<ScriptDriver::Command> commands;
    if (!options.script.empty())
        if (auto error = ScriptDriver::load(options.script, !options.headless, commands)) {
            std::fprintf(stderr, "ringhop: %s\n", error->c_str());
            return 1;
        }

    engine::Engine e;
    Game game(e);
    options.game.headless = options.headless;
    if (!options.headless) {
        // Without its library the window can't open, and the game says so before it starts.
        const engine::sdl::WindowLibrary* window = windowLibrary();
        if (!window) return engine::sdl::kExitFailure;
        options.game.openUrl = window->openUrl;
    }
    if (auto error = game.start(options.game)) {
        std::fprintf(stderr, "ringhop: %s\n", error->c_str());
        return 1;
    }
    const std::string logPath = game.dataDirectory() + "/" + kLogFileName;
    std::string why;
    if (!engine::Log::keepFile(logPath, why)) engine::Log::error("log: can't write " + logPath + ": " + why);
    if (!options.quiet)
        engine::Log::notice("ringhop: saves and the log (" + std::string(kLogFileName) + ") are in " +
                            game.dataDirectory());

    auto runs = std::make_shared<EndedRuns>(e, options.runs);
    std::unique_ptr<ScriptDriver> script;
    if (!options.script.empty()) script = std::make_unique<ScriptDriver>(e, options.script, std::move(commands));
    const int code = options.headless ? runHeadless(e, options, *runs, script.get())
                                      : runWindow(e, game, options, runs, script.get());
    if (script && script->failed()) std::fprintf(stderr, "ringhop: %s\n", script->error().c_str());
    // However the game ends, what a run still owes is paid before the saves are written out.
    game.settle();
    if (stopsignal::received()) engine::Log::info("stopped by a signal");
    const bool saved = savedEverything();
    if (code == engine::sdl::kExitNoDisplay) return code;
    if (options.summary) std::cout << summaryOf(e, *runs).dump() << std::endl;
    game.closeAnalytics();
    engine::Log::closeFile();
    return saved || code != 0 ? code : 1;
}
