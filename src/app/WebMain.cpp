// The game in a browser page. The page passes the game's flags from its query string; the
// saves and settings live in IndexedDB, read in before the game starts.

#include <cstdio>
#include <memory>
#include <string>

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "app/Options.h"
#include "app/Summary.h"
#include "platform/core/AssetFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "platform/services/Locator.h"
#include "platform/web/BrowserFiles.h"
#include "platform/web/BrowserLoop.h"
#include "platform/web/BrowserStorage.h"
#include "scene/Game.h"

namespace {

// Where the page's packed files are, and the three folders kept in IndexedDB.
constexpr const char* kAssets = "/ringhop";
constexpr const char* kData = "/saves";
constexpr const char* kConfig = "/settings";
// What the page makes on its first visit and takes back on later ones: the baked glyph atlas
// (checked against the fonts and the way of baking, byte for byte), which saves a later visit
// the bake before its first frame.
constexpr const char* kCache = "/cache";

// The page's log is the browser's console, where the desktop keeps a file: information lines
// at the console's verbose level, which it hides unless asked (?verbose shows them at the
// default level); notices at the default level; errors as errors. No log file is written: the
// saves' folder is copied to IndexedDB, which is no place for a log that grows every visit.
// clang-format off
EM_JS(void, ringhop_console, (int level, const char* text), {
    var line = UTF8ToString(text);
    if (level == 2)
        console.error(line);
    else if (level == 1)
        console.log(line);
    else
        console.debug(line);
});
// clang-format on

struct ConsoleLevels {
    bool verbose = false;
    bool quiet = false;
};

ConsoleLevels& consoleLevels() {
    static ConsoleLevels levels;
    return levels;
}

void toConsole(engine::LogLevel level, std::string_view line) {
    const ConsoleLevels& c = consoleLevels();
    int shown = 1;
    if (level == engine::LogLevel::Error)
        shown = 2;
    else if (level == engine::LogLevel::Info || level == engine::LogLevel::Verbose)
        shown = c.verbose && !c.quiet ? 1 : 0;
    const std::string text = engine::Log::printable(line);
    ringhop_console(shown, text.c_str());
}

// A problem the player can't fix from the page: it is shown over the canvas.
// clang-format off
EM_JS(void, ringhop_show_problem, (const char* text), {
    if (Module.onAbort) Module.onAbort(UTF8ToString(text));
});
// clang-format on

// What the page shows and holds, for tests and tools that drive it from outside:
// window.ringhop.summary() is the --summary object, window.ringhop.ui() the texts a finger can
// reach with their rectangles in the page's CSS pixels, and window.ringhop.yaw(name) the turn
// of an object about the vertical axis, in degrees; window.ringhop.sound() what the page's sound
// is doing: {peak, effects, music}, the loudest sample sent to the speakers in the last third of
// a second, the effects sounding and the music's gain.
// clang-format off
EM_JS(void, ringhop_page_hooks, (), {
    function text(p) { return JSON.parse(UTF8ToString(p)); }
    window.ringhop = {
        summary : function() { return text(_ringhop_summary()); },
        ui : function() {
            var ratio = window.devicePixelRatio || 1;
            return text(_ringhop_ui()).map(function(e) {
                return {text : e.text, x : e.x / ratio, y : e.y / ratio, width : e.width / ratio, height : e.height / ratio};
            });
        },
        sound : function() { return text(_ringhop_sound()); },
        yaw : function(name) {
            var n = lengthBytesUTF8(name) + 1;
            var p = _malloc(n);
            stringToUTF8(name, p, n);
            var yaw = _ringhop_yaw(p);
            _free(p);
            return yaw;
        }
    };
});
// clang-format on

struct Page {
    Options options;
    engine::Engine engine;
    std::unique_ptr<Game> game;
    std::unique_ptr<engine::web::BrowserFiles> files;
    std::unique_ptr<EndedRuns> runs;
    // A page has no threads: saves are written at once, into memory, and BrowserStorage copies
    // them to IndexedDB off the frame.
    services::DirectSaveQueue saves;
    std::string answer;  // the last hook's text, kept until the next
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
    // Provided before the first scene is built: the settings panel offers the export and import
    // only where they work.
    services::Locator::provide(p.files.get());
    services::Locator::provideSaves(&p.saves);
    p.game = std::make_unique<Game>(p.engine);
    if (auto error = p.game->start(config)) return fail(*error);

    engine::web::BrowserOptions browser;
    browser.ui = &p.game->ui();
    browser.fontPath = engine::assetPath("fonts/DejaVuSans.ttf");
    p.runs = std::make_unique<EndedRuns>(p.engine, p.options.runs);
    browser.afterFrame = [&p] { p.runs->reached(); };
    if (!engine::web::runInBrowser(p.engine, browser))
        fail("This browser can't run the game: it needs WebGL 2 (see the console for more).");
    ringhop_page_hooks();
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* ringhop_summary() {
    Page& p = page();
    p.answer = p.runs ? summaryOf(p.engine, *p.runs).dump() : "null";
    return p.answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* ringhop_ui() {
    Page& p = page();
    const engine::Input& in = p.engine.input();
    const engine::render::CanvasFrame frame = engine::render::screenFrame(in);
    const std::vector<engine::render::UiElement> elements = engine::render::collectUi(p.engine, frame);
    nlohmann::json out = nlohmann::json::array();
    for (const std::string& text : engine::render::reachableTexts(elements))
        for (const engine::render::Tappable& t : engine::render::findReachable(elements, text)) {
            const glm::vec4 r = frame.toScreen(t.rect);
            out.push_back({{"text", text}, {"x", r.x}, {"y", r.y}, {"width", r.z}, {"height", r.w}});
        }
    p.answer = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return p.answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* ringhop_sound() {
    const engine::web::SoundState s = engine::web::soundState();
    page().answer = nlohmann::json{{"peak", s.peak}, {"effects", s.effects}, {"music", s.music}}.dump();
    return page().answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE double ringhop_yaw(const char* name) {
    const engine::GameObject* object = page().engine.findByName(name);
    return object ? object->transform.eulerAngles().y : -1.0;
}

int main(int argc, char** argv) {
    engine::Log::setSink(toConsole);
    Page& p = page();
    if (auto error = parseOptions(argc, argv, p.options)) {
        fail("ringhop: " + *error);
        return 0;
    }
    consoleLevels() = {p.options.verbose, p.options.quiet};
    engine::useAssetFolder(kAssets);
    engine::render::FontAtlas::setCacheDirectory(kCache);
    engine::web::BrowserStorage::open({kData, kConfig, kCache}, start);
    // The runtime stays for the page's callbacks; the game starts once the storage is read.
    return 0;
}
