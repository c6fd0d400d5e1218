// The game in a browser page. The page passes the game's flags from its query string; the
// saves and settings live in IndexedDB, read in before the game starts.

#include <cstdio>
#include <memory>
#include <string>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "app/Options.h"
#include "platform/core/AssetFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Locator.h"
#include "platform/web/BrowserFiles.h"
#include "platform/web/BrowserLoop.h"
#include "platform/web/BrowserStorage.h"
#include "scene/Game.h"

namespace {

// Where the page's packed files are, and the two folders kept in IndexedDB.
constexpr const char* kAssets = "/ringhop";
constexpr const char* kData = "/saves";
constexpr const char* kConfig = "/settings";

EM_JS(void, ringhop_console, (int error, const char* text), {
    if (error)
        console.error(UTF8ToString(text));
    else
        console.log(UTF8ToString(text));
});

// A problem the player can't fix from the page: it is shown over the canvas.
EM_JS(void, ringhop_show_problem, (const char* text), {
    if (Module.onAbort) Module.onAbort(UTF8ToString(text));
});

struct Page {
    Options options;
    engine::Engine engine;
    std::unique_ptr<Game> game;
    std::unique_ptr<engine::web::BrowserFiles> files;
};

Page& page() {
    static Page p;
    return p;
}

void fail(const std::string& message) {
    engine::Log::error(message);
    ringhop_show_problem(message.c_str());
}

void start(const std::string& storageError) {
    Page& p = page();
    if (!storageError.empty())
        engine::Log::error("storage: the browser's storage could not be read (" + storageError +
                           "); this visit's progress lasts only until the page closes");
    GameConfig& config = p.options.game;
    config.dataDir = kData;
    config.configDir = kConfig;
    config.openUrl = engine::web::openUrl;
    p.files = std::make_unique<engine::web::BrowserFiles>(p.engine.mainThread());
    p.game = std::make_unique<Game>(p.engine);
    if (auto error = p.game->start(config)) return fail(*error);
    services::Locator::provide(p.files.get());

    engine::web::BrowserOptions browser;
    browser.ui = &p.game->ui();
    browser.fontPath = engine::assetPath("fonts/DejaVuSans.ttf");
    if (!engine::web::runInBrowser(p.engine, browser))
        fail("This browser can't run the game: it needs WebGL 2 (see the console for more).");
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setSink([](engine::LogLevel level, std::string_view line) {
        const std::string text(line);
        ringhop_console(level == engine::LogLevel::Error ? 1 : 0, text.c_str());
    });
    Page& p = page();
    if (auto error = parseOptions(argc, argv, p.options)) {
        fail("ringhop: " + *error);
        return 0;
    }
    engine::Log::setQuiet(p.options.quiet);
    engine::useAssetFolder(kAssets);
    engine::web::BrowserStorage::open({kData, kConfig}, start);
    // The runtime stays for the page's callbacks; the game starts once the storage is read.
    return 0;
}
