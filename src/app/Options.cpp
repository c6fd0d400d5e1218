#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "levels/GameType.h"

namespace {

template <class T>
bool parseNumber(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

const char* usageText() {
    return "usage: ringhop [options]\n"
           "\n"
           "  --headless          run without a window, as fast as possible (frames of 1/60 s)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of game time\n"
           "  --seed N            make the run repeatable\n"
           "  --autoplay          let the bot play the run\n"
           "  --mode MODE         levels, endless or vs\n"
           "  --level N           play level index N (0 is the first level)\n"
           "  --data-dir DIR      where the save files live\n"
           "                      (default $XDG_DATA_HOME/ringhop, or ~/.local/share/ringhop)\n"
           "  --config-dir DIR    where the settings file lives\n"
           "                      (default $XDG_CONFIG_HOME/ringhop, or ~/.config/ringhop)\n"
           "  --level-file FILE   play the levels of FILE instead of the shipped ones\n"
           "  --summary           print one JSON line describing the run at exit\n"
           "  --quiet             leave out the information lines of the log\n"
           "  --window WxH        window size in pixels (default 540x960)\n"
           "  --no-vsync          draw as fast as possible (for measuring)\n"
           "  --screenshot FILE   after the last frame, save the window's picture as a PNG\n"
           "  --stats             at the end of a windowed run, log frame rate, draw calls, memory\n"
           "  --help              show this text\n";
}

std::optional<std::string> parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        auto value = [&](std::string_view& out) -> std::optional<std::string> {
            if (i + 1 >= argc) return std::string(flag) + " needs a value";
            out = argv[++i];
            return std::nullopt;
        };
        std::string_view v;
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--summary") {
            o.summary = true;
        } else if (flag == "--quiet") {
            o.quiet = true;
        } else if (flag == "--autoplay") {
            o.game.autoplay = true;
        } else if (flag == "--no-vsync") {
            o.vsync = false;
        } else if (flag == "--stats") {
            o.stats = true;
        } else if (flag == "--frames") {
            if (auto e = value(v)) return e;
            if (!parseNumber(v, o.frames) || o.frames < 0) return "--frames: '" + std::string(v) + "' is not a whole number of frames";
        } else if (flag == "--seconds") {
            if (auto e = value(v)) return e;
            if (!parseNumber(v, o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0)
                return "--seconds: '" + std::string(v) + "' is not a number of seconds";
        } else if (flag == "--seed") {
            if (auto e = value(v)) return e;
            std::uint64_t seed = 0;
            if (!parseNumber(v, seed)) return "--seed: '" + std::string(v) + "' is not a whole number";
            o.game.seed = seed;
        } else if (flag == "--level") {
            if (auto e = value(v)) return e;
            int level = 0;
            if (!parseNumber(v, level) || level < 0) return "--level: '" + std::string(v) + "' is not a level index";
            o.game.level = level;
        } else if (flag == "--mode") {
            if (auto e = value(v)) return e;
            if (v == "levels")
                o.game.mode = Levels;
            else if (v == "endless")
                o.game.mode = Endless;
            else if (v == "vs")
                o.game.mode = Multi;
            else
                return "--mode: '" + std::string(v) + "' is not one of levels, endless, vs";
        } else if (flag == "--data-dir") {
            if (auto e = value(v)) return e;
            o.game.dataDir = v;
        } else if (flag == "--config-dir") {
            if (auto e = value(v)) return e;
            o.game.configDir = v;
        } else if (flag == "--level-file") {
            if (auto e = value(v)) return e;
            o.game.levelFile = v;
        } else if (flag == "--screenshot") {
            if (auto e = value(v)) return e;
            o.screenshot = v;
        } else if (flag == "--window") {
            if (auto e = value(v)) return e;
            const std::size_t x = v.find('x');
            if (x == std::string_view::npos || !parseNumber(v.substr(0, x), o.windowWidth) ||
                !parseNumber(v.substr(x + 1), o.windowHeight) || o.windowWidth < 64 || o.windowHeight < 64 ||
                o.windowWidth > 16384 || o.windowHeight > 16384)
                return "--window: '" + std::string(v) + "' is not a size like 540x960";
        } else {
            return "unknown option '" + std::string(flag) + "'";
        }
    }
    // Checked before anything is set up, so a bad combination touches no save.
    if (!o.headless && !o.screenshot.empty() && o.frames < 0 && o.seconds < 0)
        return "--screenshot needs --frames N or --seconds S";
    return std::nullopt;
}
