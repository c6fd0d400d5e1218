/*
 * Turns the command line into Options in two passes. CLI11 first sorts argv: plain flags go
 * straight into their fields, while flags with a value are kept as text. The check of each given
 * flag then converts its text, writes the field and words its own error, after which the --set
 * pairs and the combinations of flags are looked at. The first error ends the work and is
 * returned, so Options can be partly filled at that point and is meant for use only when nothing
 * is returned.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <type_traits>
#include <vector>

#include <CLI/CLI.hpp>

#include "data/Tunables.h"
#include "levels/GameType.h"
#include "platform/core/TextFormat.h"
#include "platform/net/HttpUrl.h"

namespace {

// Accepts a number only when it takes up the whole text. For whole numbers, "12x", an empty text,
// a leading space or plus sign, and a value too large for T all fail, and an unsigned T refuses
// "-1" as well. After a failure `out` can already hold a partial result (12 for "12x"), so callers
// must go by the return value.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        return engine::parseDecimal(text, out) == std::errc();
    } else {
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, out);
        return ec == std::errc() && ptr == end;
    }
}

using Check = std::function<std::optional<std::string>(const std::string&)>;

// A flag that takes one value. CLI11 reads it as text; the check turns it into the option's field
// with the game's own message when it doesn't fit.
struct ValueFlag {
    // CLI11 writes here through a reference taken when the option is added, so a ValueFlag must
    // stay at its address until parsing is over.
    std::string text;
    Check check;
};

std::optional<std::string> checkMode(const std::string& v, GameConfig& g) {
    if (v == "levels")
        g.mode = Levels;
    else if (v == "endless")
        g.mode = Endless;
    else if (v == "vs")
        g.mode = Multi;
    else
        return "--mode: '" + v + "' is not one of levels, endless, vs";
    return std::nullopt;
}

// Cuts at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is not
// a whole number. Both sides must lie in 64 to 16384, ends included. The sizes are written before
// the range is tested, so a refused value can leave them changed.
std::optional<std::string> checkWindow(const std::string& v, Options& o) {
    const std::string_view s = v;
    const std::size_t x = s.find('x');
    if (x == std::string_view::npos || !parseNumber(s.substr(0, x), o.windowWidth) ||
        !parseNumber(s.substr(x + 1), o.windowHeight) || o.windowWidth < 64 || o.windowHeight < 64 ||
        o.windowWidth > 16384 || o.windowHeight > 16384)
        return "--window: '" + v + "' is not a size like 540x960";
    return std::nullopt;
}

std::optional<std::string> checkAds(const std::string& v, GameConfig& g) {
    if (v == "fill")
        g.adFill = services::AdFill::Fill;
    else if (v == "nofill")
        g.adFill = services::AdFill::NoFill;
    else if (v == "skip")
        g.adFill = services::AdFill::Skip;
    else
        return "--ads: '" + v + "' is not one of fill, nofill, skip";
    return std::nullopt;
}

// An address flag's value, kept in `into` when it is an http or https address.
std::optional<std::string> checkAddress(const char* flag, const std::string& v, std::string& into) {
    std::string why;
    if (!services::parseHttpUrl(v, &why))
        return std::string(flag) + ": '" + services::withoutCredentials(v) + "' is not an http or https address (" +
               why + ")";
    // The address is kept exactly as typed; withoutCredentials shapes only the text of the error.
    into = v;
    return std::nullopt;
}

// One --set: a tunable's name, "=", and a number it can hold.
std::optional<std::string> checkTunable(const std::string& set, GameConfig& game) {
    // The first "=" divides name from value, so a further "=" belongs to the value and is left for
    // tunables::check to judge.
    const std::size_t eq = set.find('=');
    if (eq == std::string::npos) return "--set: '" + set + "' is not KEY=VALUE";
    const std::string key = set.substr(0, eq);
    const std::string value = set.substr(eq + 1);
    const tunables::Tunable* t = tunables::find(key);
    if (!t) return "--set: '" + set + "': there is no tunable named '" + key + "'";
    std::string why;
    if (!tunables::check(*t, value, why)) return "--set: '" + set + "': " + why;
    // The number stays text here, checked but not converted. When a key is given twice, the later
    // --set replaces the earlier one.
    game.tunables[key] = value;
    return std::nullopt;
}

}  // namespace

// The defaults quoted in this text, such as 540x960 and one run, are repeated by hand from
// Options, so a changed default has to be changed in both places.
const char* usageText() {
    return "usage: ringhop [options]\n"
           "\n"
           "  --headless          run without a window, as fast as possible (frames of 1/60 s)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of game time\n"
           "  --seed N            make the run repeatable\n"
           "  --autoplay          let the bot play the run\n"
           "  --bot KIND          with --autoplay: perfect (the default) or human, a player\n"
           "                      with a person's reaction time, aim and drag speed\n"
           "  --runs N            stop a headless or bot run after N ended runs (default 1)\n"
           "  --mode MODE         levels, endless or vs\n"
           "  --level N           play level index N (0 is the first level)\n"
           "  --data-dir DIR      where the save files and the log (ringhop.log) live\n"
           "                      (default $XDG_DATA_HOME/ringhop, or ~/.local/share/ringhop)\n"
           "  --config-dir DIR    where the settings file lives\n"
           "                      (default $XDG_CONFIG_HOME/ringhop, or ~/.config/ringhop)\n"
           "  --level-file FILE   play the levels of FILE instead of the shipped ones\n"
           "  --summary           print one JSON line describing the run at exit\n"
           "  --quiet             show only errors on the console (no start line)\n"
           "  --verbose           show the log's information lines on the console too\n"
           "  --window WxH        window size in pixels (default 540x960)\n"
           "  --no-vsync          draw as fast as possible (for measuring)\n"
           "  --screenshot FILE   after the last frame, save the window's picture as a PNG\n"
           "  --script FILE       drive the game from FILE, one UI command a line (see the README)\n"
           "  --stats             at the end of a windowed run, print frame rate, frame times (median,\n"
           "                      p99, worst), draw calls, memory and the scene's own resolution\n"
           "  --ads FILL          house ads: fill (always ready), nofill (never) or skip (every\n"
           "                      rewarded ad counts as skipped); default fill\n"
           "  --remote-config URL fetch the remote settings from this http or https address\n"
           "                      (default: remoteConfigUrl in settings.json, else none)\n"
           "  --analytics-collector URL\n"
           "                      post the analytics events to this http or https address, a\n"
           "                      ClickHouse INSERT for one (default: analyticsCollectorUrl in\n"
           "                      settings.json, else none); analytics off still sends nothing\n"
           "  --set KEY=VALUE     play with a gameplay tunable (ballSpeed, rotSpeed, enemySecond,\n"
           "                      enemyChance, secureCount, interTimeLimit) set to VALUE, in\n"
           "                      place of the remote settings; may be given more than once\n"
           "  --help              show this text\n";
}

std::optional<std::string> parseOptions(int argc, char** argv, Options& o) {
    CLI::App app{"ringhop"};
    // The game prints its own usage text and its own messages, as players have always seen them.
    app.set_help_flag();
    // Unknown words are collected for app.remaining() instead of being thrown as an error, which
    // lets the message about them be worded below.
    app.allow_extras();

    // With CLI11's own help switched off this is a flag like the others: parsing goes on after it,
    // and an error elsewhere on the line is still returned.
    app.add_flag("--help,-h", o.help);
    app.add_flag("--headless", o.headless);
    app.add_flag("--summary", o.summary);
    app.add_flag("--quiet", o.quiet);
    app.add_flag("--verbose", o.verbose);
    app.add_flag("--autoplay", o.game.autoplay);
    app.add_flag("--stats", o.stats);
    // The option says no while the field says yes, so the flag lands in a local and is turned
    // round once parsing is done.
    bool noVsync = false;
    app.add_flag("--no-vsync", noVsync);
    // Needed beside humanBot, since `--bot perfect` leaves that field false, just as a line
    // without --bot does.
    bool botGiven = false;
    std::vector<std::string> sets;
    // Each --set takes exactly one word, and repeated ones add up: `--set a=1 --set b=2` gives two
    // entries. Without expected(1) a vector option would also swallow the words that follow.
    app.add_option("--set", sets)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->expected(1);

    std::vector<std::pair<std::string, ValueFlag>> values = {
        {"--frames",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              // 0 is a valid count. Negative ones are refused because -1 is the field's mark for
              // "no limit given", which the screenshot check below relies on.
              if (!parseNumber(std::string_view(v), o.frames) || o.frames < 0)
                  return "--frames: '" + v + "' is not a whole number of frames";
              return std::nullopt;
          }}},
        {"--seconds",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              // Infinity and NaN are both not below 0, so the sign test alone would let them
              // through.
              if (!parseNumber(std::string_view(v), o.seconds) || !std::isfinite(o.seconds) || o.seconds < 0)
                  return "--seconds: '" + v + "' is not a number of seconds";
              return std::nullopt;
          }}},
        {"--runs",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              if (!parseNumber(std::string_view(v), o.runs) || o.runs < 1)
                  return "--runs: '" + v + "' is not a whole number of runs (1 or more)";
              return std::nullopt;
          }}},
        {"--seed",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              std::uint64_t seed = 0;
              // The unsigned type rules out negative seeds, and anything above
              // 18446744073709551615 is out of range and refused too.
              if (!parseNumber(std::string_view(v), seed)) return "--seed: '" + v + "' is not a whole number";
              o.game.seed = seed;
              return std::nullopt;
          }}},
        {"--level",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              int level = 0;
              // Only the lower end is tested; whether such a level exists is not decided here.
              if (!parseNumber(std::string_view(v), level) || level < 0)
                  return "--level: '" + v + "' is not a level index";
              o.game.level = level;
              return std::nullopt;
          }}},
        {"--mode", {{}, [&](const std::string& v) { return checkMode(v, o.game); }}},
        {"--data-dir",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              if (v.empty()) return "--data-dir needs a folder, not an empty name";
              o.game.dataDir = v;
              return std::nullopt;
          }}},
        {"--config-dir",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              o.game.configDir = v;
              return std::nullopt;
          }}},
        {"--level-file",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              o.game.levelFile = v;
              return std::nullopt;
          }}},
        {"--screenshot",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              o.screenshot = v;
              return std::nullopt;
          }}},
        {"--window", {{}, [&](const std::string& v) { return checkWindow(v, o); }}},
        {"--ads", {{}, [&](const std::string& v) { return checkAds(v, o.game); }}},
        {"--remote-config",
         {{}, [&](const std::string& v) { return checkAddress("--remote-config", v, o.game.remoteConfigUrl); }}},
        {"--analytics-collector",
         {{},
          [&](const std::string& v) {
              return checkAddress("--analytics-collector", v, o.game.analyticsCollectorUrl);
          }}},
        {"--bot",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              if (v != "perfect" && v != "human") return "--bot: '" + v + "' is not perfect or human";
              o.game.humanBot = v == "human";
              botGiven = true;
              return std::nullopt;
          }}},
        {"--script",
         {{},
          [&](const std::string& v) -> std::optional<std::string> {
              // An empty name has to be refused, because an empty o.script later means that no
              // script was asked for.
              if (v.empty()) return "--script needs a file";
              o.script = v;
              return std::nullopt;
          }}},
    };
    // Runs parallel to `values`: added[i] is the option for values[i], which is how a parsed
    // option finds its check. `values` must not grow from here on, as CLI11 holds references to
    // its texts. A flag given twice keeps its last value.
    std::vector<CLI::Option*> added;
    for (auto& [name, flag] : values)
        added.push_back(app.add_option(name, flag.text)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 names the option first: "--seconds: 1 required TEXT missing".
        const std::string_view what = e.what();
        // The colon ends the name, so a message about --level-file is not taken for one about
        // --level.
        for (const auto& [name, flag] : values)
            if (what.starts_with(name + ":")) return name + " needs a value";
        // --set is not among `values`, so a --set without its value is reported in CLI11's own
        // words.
        return std::string(what);
    } catch (const CLI::ParseError& e) {
        return std::string(e.what());
    }
    // The first word CLI11 did not take: an option nobody knows, or a stray value.
    const std::vector<std::string> rest = app.remaining();
    // Only the first unknown word is named, however many there are. This comes before the value
    // checks, so a stray word is reported ahead of a bad number.
    if (!rest.empty()) return "unknown option '" + rest.front() + "'";

    // Checked in the order the flags were given, so the first bad one is the one reported.
    for (const CLI::Option* given : app.parse_order()) {
        // Plain flags and --set match no entry and are passed over. A flag that was not given
        // never reaches its check, so its field keeps the default.
        for (std::size_t i = 0; i < added.size(); ++i) {
            if (added[i] != given) continue;
            if (auto error = values[i].second.check(values[i].second.text)) return error;
        }
    }
    o.vsync = !noVsync;
    // Tunables come after the other values whatever their place on the line: with `--set bad
    // --runs 0`, the message is about --runs.
    for (const std::string& set : sets)
        if (auto error = checkTunable(set, o.game)) return error;

    // Checked before anything is set up, so a bad combination touches no save.
    if (!o.headless && !o.screenshot.empty() && o.frames < 0 && o.seconds < 0)
        return "--screenshot needs --frames N or --seconds S";
    // Together with the check above, a screenshot asks for a windowed run with a known end, since
    // the picture is taken after the last frame.
    if (o.headless && !o.screenshot.empty()) return "--screenshot needs a window; it cannot be used with --headless";
    // Both would move the same pointer.
    if (botGiven && !o.game.autoplay) return "--bot chooses the bot of --autoplay; add --autoplay";
    if (!o.script.empty() && o.game.autoplay) return "--script and --autoplay both drive the game; use one";
    return std::nullopt;
}
