// ringhop-levels: makes and checks the level text.
//
//   gen    appends a generator run to output_s and output_s2
//   check  reads a level text as the game does and prints its levels as JSON
//   ship   prints a full level text ordered by difficulty, for assets/levels.txt

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "Playtest.h"
#include "data/Tunables.h"
#include "levels/LevelCurve.h"
#include "levels/LevelDifficulty.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelText.h"
#include "platform/core/AssetFolder.h"
#include "platform/core/Random.h"

namespace {

// What the commands return: 1 when a file or a run fails, 2 when the command line itself is at
// fault, which goes through usageError.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr int kShipDefaultCount = 150;
// The curve picks each level from a pool ten times its size; past this it gets slow for no use.
constexpr int kShipMaxCount = 2000;
// Upper bound of --count for gen; countOption refuses 100001 rather than cutting it down.
constexpr int kGenMaxCount = 100000;

// The raw string is broken off around RINGHOP_ASSET_DIR so that the preprocessor can join the
// folder in; inside R"(...)" the macro's name would be printed as it stands.
constexpr std::string_view kHelp =
    R"(usage: ringhop-levels COMMAND [OPTIONS]

Makes and checks the game's level text: one level per line, ring angles in
degrees separated by commas, bottom ring first.

commands:
  gen [--out DIR] [--seed N] [--count N]
      Generates COUNT levels (default 200) from Perlin noise and appends them,
      followed by one empty line, to DIR/output_s (level text form) and
      DIR/output_s2 (each line led by "n:N,c:C,b:B|", the parameters that made
      it). DIR defaults to the folder of the level text:
      )" RINGHOP_ASSET_DIR R"(
      Without --seed a random seed is used; it is printed on stderr.

  check [--game] FILE
      Reads FILE exactly as the game does and prints its levels on one line as
      {"levels": [[angles of level 0], [angles of level 1], ...]}.
      A field that is not an integer or is out of range is reported on stderr
      as FILE:LINE: field K: 'TEXT' is not an integer, and the exit status is 1.
      This checks the format only: a text with fewer than 95 levels (VS play
      draws levels 10 to 94) or with a level of no rings gets a warning on
      stderr but passes. With --game both are errors (exit 1).

  ship [--seed N] [--count N]
      Prints a complete level text of COUNT levels (default 150, at most 2000)
      on stdout: generated levels picked along a ramp from short and smooth to
      long and rough, ordered by difficulty (rings plus total turn between
      consecutive rings, 45 degrees counting as one ring). The default seed is 1.

  playtest [--level-file F] [--levels A-B] [--tries N] [--seed S]
           [--player human|perfect] [--set KEY=VALUE]... [--json] [--plot FILE.png]
           [--order FILE] [--jobs N] [--game FILE]
      Plays each level N times (default 20) headless, each try a game of its
      own (the game binary beside this tool, or --game FILE), all cores at
      once (or --jobs N), and prints per level the wins, the median time of a
      won try in seconds of play, and the knocks from below and falls onto the
      safety floor per try. Levels are numbered as the player sees them, from
      1; the default is every level. The player is the one with a person's
      reaction time, aim and drag speed (human, the default) or the perfect
      bot. --set plays with a tunable changed (ballSpeed=14, say); --json
      prints one JSON object per level instead of the table; --plot draws the
      win rate and median time of every level as a PNG, through
      /usr/bin/python3 and matplotlib. --order FILE writes the levels played to
      FILE as a level text, easiest first by what was measured: the most wins,
      then the fewest rings and the least turning.

  --help, -h
      Shows this text.

exit status: 0 done, 1 the file is bad or cannot be written, 2 bad usage.
)";

// Returns the exit code along with printing, so a caller can leave with `return usageError(...)`.
int usageError(const std::string& message) {
    std::cerr << "ringhop-levels: " << message << "\n"
              << "try 'ringhop-levels --help'\n";
    return kExitUsage;
}

// Takes the text only as a whole: from_chars must succeed and stop at the very end. "12" gives 12;
// "12x", " 12", "+12" and an empty text give nothing. A number too big for T comes back as an
// error in ec, so it is refused and not wrapped round. Both min and max are allowed values.
template <typename T>
std::optional<T> parseNumber(std::string_view text, T min, T max) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

// One command's words as CLI11 reads them: its options with values, its flags, and the words left.
class Arguments {
public:
    // The names are given with their dashes, as typed. A name in `repeated` takes a value too and
    // may come several times; it is read back with list(), not value().
    Arguments(std::string command, std::vector<std::string> valued, std::vector<std::string> flags,
              std::vector<std::string> repeated = {})
        : command_(std::move(command)),
          valued_(std::move(valued)),
          flags_(std::move(flags)),
          repeated_(std::move(repeated)) {
        // The repeated names join the valued ones, so the checks and the registration in parse()
        // run over one list. repeated_ still tells the two kinds apart there.
        valued_.insert(valued_.end(), repeated_.begin(), repeated_.end());
    }

    // Reads the words after the command; a message on bad usage.
    std::optional<std::string> parse(int argc, char** argv) {
        // A valued option at the very end has no value; CLI11 would say so in its own words.
        if (argc > 2) {
            // With `gen --seed` the last word is "--seed", which is a valued name, so the message
            // is "option --seed needs a value". With argc 2 there are no words after the command
            // and nothing to look at.
            const std::string last = argv[argc - 1];
            if (std::find(valued_.begin(), valued_.end(), last) != valued_.end())
                return "option " + last + " needs a value";
        }
        CLI::App app("ringhop-levels " + command_, "ringhop-levels");
        // Called without a name this takes away CLI11's own help option. The commands register
        // --help and -h as plain flags, and adding a name that is already taken would throw.
        app.set_help_flag();
        // Words CLI11 does not know are kept in remaining() instead of ending the parse, so the
        // loop below can sort them into files and unknown options.
        app.allow_extras();
        for (const std::string& name : valued_) {
            // CLI11 keeps references to the map entries made here and fills them during app.parse.
            // That holds because a std::map does not move its entries when more are added; a
            // container that does would leave the references dangling. For a repeated name,
            // expected(1) takes one value per mention and TakeAll keeps them all, so `--set a=1
            // --set b=2` gives a list of two.
            if (std::find(repeated_.begin(), repeated_.end(), name) != repeated_.end())
                app.add_option(name, lists_[name])->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)->expected(1);
            else
                app.add_option(name, values_[name]);
        }
        // set_[name] creates the entry as false, so a flag that is not given reads as false.
        for (const std::string& name : flags_) app.add_flag(name, set_[name]);
        // Skips the program's name and the command, so argc must be at least 2; main has seen to
        // that before it calls parse().
        std::vector<std::string> words(argv + 2, argv + argc);
        std::reverse(words.begin(), words.end());  // CLI11 takes them last first
        try {
            app.parse(words);
        } catch (const CLI::ParseError& e) {
            return std::string(e.what());
        }
        for (const std::string& word : app.remaining()) {
            // A lone "-" has one character and so counts as a positional word, not as an option.
            if (word.size() >= 2 && word[0] == '-') return "unknown option '" + word + "'";
            positional_.push_back(word);
        }
        return std::nullopt;
    }

    // Nothing both for an option that was not given and for a name that is not a plain valued
    // option of this command. Callers put their default in with value_or.
    std::optional<std::string> value(const std::string& name) const {
        const auto it = values_.find(name);
        if (it == values_.end() || !it->second) return std::nullopt;
        return *it->second;
    }
    bool flag(const std::string& name) const {
        const auto it = set_.find(name);
        return it != set_.end() && it->second;
    }
    const std::vector<std::string>& positional() const { return positional_; }
    // The values of a repeated option; empty when it was not given.
    std::vector<std::string> list(const std::string& name) const {
        const auto it = lists_.find(name);
        return it == lists_.end() ? std::vector<std::string>() : it->second;
    }

private:
    std::string command_;
    std::vector<std::string> valued_;
    std::vector<std::string> flags_;
    std::vector<std::string> repeated_;
    // Filled by parse(); the getters are of use only after it. The inner optional stays empty
    // until the option is seen on the command line.
    std::map<std::string, std::optional<std::string>> values_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::map<std::string, bool> set_;
    std::vector<std::string> positional_;
};

// Nothing comes back in two cases: no --seed, with error left as it was, and a bad one, with error
// set. The caller has to look at error before it takes the empty result as "no seed". A minus sign
// is refused, since from_chars does not read one into an unsigned type.
std::optional<std::uint64_t> seedOption(const Arguments& args, std::string& error) {
    const auto text = args.value("--seed");
    if (!text) return std::nullopt;
    const auto seed = parseNumber<std::uint64_t>(*text, 0, UINT64_MAX);
    if (!seed) error = "--seed wants a whole number from 0 to 18446744073709551615, not '" + *text + "'";
    return seed;
}

// Without --count the fallback is returned as it is, not checked against max. The result is empty
// exactly when error has been set here, so callers test error before they dereference it. When
// seed and count are both bad, the count's message replaces the seed's.
std::optional<int> countOption(const Arguments& args, int fallback, int max, std::string& error) {
    const auto text = args.value("--count");
    if (!text) return fallback;
    const auto count = parseNumber<int>(*text, 1, max);
    if (!count) error = "--count wants a whole number from 1 to " + std::to_string(max) + ", not '" + *text + "'";
    return count;
}

int runGen(const Arguments& args) {
    if (!args.positional().empty()) return usageError("gen takes no file, got '" + args.positional()[0] + "'");
    std::string error;
    std::optional<std::uint64_t> seed = seedOption(args, error);
    const std::optional<int> count = countOption(args, kBatchLevels, kGenMaxCount, error);
    if (!error.empty()) return usageError(error);
    if (!seed) {
        // Joins two 32-bit draws into one 64-bit seed, the first as the upper half. The cast must
        // come before the shift, because shifting a 32-bit value by 32 is undefined.
        seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) | std::random_device{}();
    }
    const std::filesystem::path out = args.value("--out").value_or(RINGHOP_ASSET_DIR);
    std::error_code ec;
    // The form with an error code does not throw: a path that does not exist or cannot be looked
    // at is simply no folder here.
    if (!std::filesystem::is_directory(out, ec)) {
        std::cerr << "ringhop-levels: " << out.string() << ": not a folder\n";
        return kExitFailed;
    }
    engine::Random rng(*seed);
    const LevelBatch batch = generateBatch(rng, *count);
    if (const auto failure = appendBatch(batch, out)) {
        std::cerr << "ringhop-levels: " << *failure << "\n";
        return kExitFailed;
    }
    // Goes to stderr with the seed, drawn or given, so that a run with a random seed can be asked
    // for again with --seed.
    std::cerr << "seed " << *seed << ": appended " << *count << " levels to " << (out / kBareFileName).string()
              << " and " << (out / kAnnotatedFileName).string() << "\n";
    return kExitOk;
}

// Works in two stages: text that does not parse ends the command at once, while too few levels or
// a level without rings are warnings unless --game is given. stdout carries just the JSON line;
// messages go to stderr.
int runCheck(const Arguments& args) {
    if (args.positional().size() != 1) return usageError("check wants exactly one FILE");
    const std::string& file = args.positional()[0];
    const LevelText text = readLevelFile(file);
    if (!text.ok()) {
        std::cerr << text.error->describe() << "\n";
        return kExitFailed;
    }
    const bool game = args.flag("--game");
    bool failed = false;
    // Both checks are made before the loop starts, so a text with both problems gets both messages
    // before the command fails.
    for (const auto& problem : {levelCountError(text, file, kLevelsTheGameNeeds), emptyLevelError(text, file)}) {
        if (!problem) continue;
        std::cerr << (game ? "" : "warning: ") << *problem << "\n";
        failed = failed || game;
    }
    if (failed) return kExitFailed;
    // Starts as an array and not as null, so a text without levels still prints {"levels":[]}.
    nlohmann::json levels = nlohmann::json::array();
    for (const Level& level : text.levels) levels.push_back(level.angles);
    // A braced list of pairs that begin with a string becomes a JSON object. Levels of angles
    // 10,20 and 30 print as {"levels":[[10,20],[30]]}.
    std::cout << nlohmann::json{{"levels", levels}}.dump() << "\n";
    return kExitOk;
}

int runShip(const Arguments& args) {
    if (!args.positional().empty()) return usageError("ship takes no file, got '" + args.positional()[0] + "'");
    std::string error;
    const std::optional<std::uint64_t> seed = seedOption(args, error);
    const std::optional<int> count = countOption(args, kShipDefaultCount, kShipMaxCount, error);
    // Must come before *count is used below, which is empty after a bad --count.
    if (!error.empty()) return usageError(error);
    engine::Random rng(seed.value_or(1));
    std::cout << levelTextOf(buildLevelCurve(rng, *count));
    // Pushes the buffered text out now, so that a full disk shows in the stream's state while the
    // exit code can still be changed.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "ringhop-levels: cannot write the level text\n";
        return kExitFailed;
    }
    return kExitOk;
}

// "A-B" or "A": levels as the player sees them, from 1 to count.
std::optional<std::pair<int, int>> levelRange(const std::string& text, int count) {
    // Splits at the first dash. "3-7" gives 3 and 7; "5" has no dash, so b copies a and the range
    // is 5 to 5. "-3" and "3-" leave one side empty, and "1-2-3" leaves "2-3" as the second
    // number; parseNumber refuses all three. "7-3" fails the order test.
    const std::size_t dash = text.find('-');
    const std::string a = text.substr(0, dash);
    const std::string b = dash == std::string::npos ? a : text.substr(dash + 1);
    const auto first = parseNumber<int>(a, 1, count);
    const auto last = parseNumber<int>(b, 1, count);
    if (!first || !last || *last < *first) return std::nullopt;
    return std::make_pair(*first, *last);
}

// The played levels as a level text, easiest first by what the playtest measured: the most wins,
// and among equal wins the fewer rings and the less turning.
std::optional<std::string> writeOrdered(const std::string& path, const std::vector<Level>& levels,
                                        const std::vector<LevelReport>& reports) {
    // Sorts indices and not the levels, since levels[i] and reports[i] belong together and both
    // are needed to compare. The two lists must be in the same order, and the reports at least as
    // many.
    std::vector<std::size_t> order(levels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // The share of won tries, as a double: 18 of 20 is 0.9 and comes after 20 of 20, which is
        // 1.0. tries must be above zero, because 0/0 is not a number and would give the sort no
        // valid order.
        const double winsA = static_cast<double>(reports[a].wins) / reports[a].tries;
        const double winsB = static_cast<double>(reports[b].wins) / reports[b].tries;
        if (winsA != winsB) return winsA > winsB;
        // Lower score first. Where the scores are equal too, the stable sort keeps the order in
        // which the levels were played.
        return measureDifficulty(levels[a].angles).score < measureDifficulty(levels[b].angles).score;
    });
    std::string out;
    for (std::size_t i : order) out += joinAngles(levels[i].angles) + "\n";
    // The text is written to a file beside the target and then renamed onto it, so a write that
    // fails halfway leaves an older file at path untouched. The inner block closes the stream
    // before the rename.
    const std::string temporary = path + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out;
        // One test for all that can go wrong: a file that did not open leaves the stream failed,
        // and flush brings out errors of buffered writes.
        if (!file.flush()) return temporary + ": cannot write";
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) return path + ": cannot write: " + ec.message();
    return std::nullopt;
}

// Checks the options, plays the tries, prints the results, then writes the --order file and the
// plot. The level text is read here as well as named to the game, because its length bounds
// --levels and its angles are needed for --order.
int runPlaytestCommand(const Arguments& args) {
    if (!args.positional().empty()) return usageError("playtest takes no file, got '" + args.positional()[0] + "'");
    PlaytestOptions o;
    std::string error;
    // value_or hides a bad seed behind 1, so error has to be tested right after.
    o.seed = seedOption(args, error).value_or(1);
    if (!error.empty()) return usageError(error);
    o.levelFile = args.value("--level-file").value_or("");
    // o.levelFile stays empty for the shipped levels, as PlaytestOptions wants it; the path to
    // them is used just in this function.
    const std::string file = o.levelFile.empty() ? engine::assetPath("levels.txt") : o.levelFile;
    const LevelText text = readLevelFile(file);
    if (!text.ok()) {
        std::cerr << text.error->describe() << "\n";
        return kExitFailed;
    }
    const int count = static_cast<int>(text.levels.size());
    // Has to come before the range is made: with no levels the default would be "1-0" and be
    // reported as bad usage, though the command line is fine.
    if (count == 0) {
        std::cerr << "ringhop-levels: " << file << ": no levels to play\n";
        return kExitFailed;
    }
    const std::string range = args.value("--levels").value_or("1-" + std::to_string(count));
    const auto levels = levelRange(range, count);
    if (!levels)
        return usageError("--levels wants A-B with 1 <= A <= B <= " + std::to_string(count) + ", not '" + range + "'");
    o.firstLevel = levels->first;
    o.lastLevel = levels->second;
    if (const auto t = args.value("--tries")) {
        const auto tries = parseNumber<int>(*t, 1, 10000);
        if (!tries) return usageError("--tries wants a whole number from 1 to 10000, not '" + *t + "'");
        o.tries = *tries;
    }
    const std::string player = args.value("--player").value_or("human");
    if (player != "human" && player != "perfect")
        return usageError("--player wants human or perfect, not '" + player + "'");
    o.human = player == "human";
    // hardware_concurrency may return 0 when the number is not known; at least one job is needed
    // to play at all.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    o.jobs = cores;
    if (const auto j = args.value("--jobs")) {
        const auto jobs = parseNumber<int>(*j, 1, 1024);
        if (!jobs) return usageError("--jobs wants a whole number from 1 to 1024, not '" + *j + "'");
        o.jobs = *jobs;
    }
    for (const std::string& set : args.list("--set")) {
        const std::size_t eq = set.find('=');
        // Cuts at the first '='. A word without one, or with an unknown name, leaves t null, and
        // the test below then stops before it dereferences t; `why` still holds the text set here.
        const tunables::Tunable* t = eq == std::string::npos ? nullptr : tunables::find(set.substr(0, eq));
        std::string why = "no tunable is named so";
        if (!t || !tunables::check(*t, set.substr(eq + 1), why))
            return usageError("--set wants KEY=VALUE with a tunable's name and a value in its range, not '" + set +
                              "' (" + why + ")");
        o.sets.push_back(set);
    }
    o.game = args.value("--game").value_or(findGameBinary());
    if (o.game.empty()) {
        std::cerr << "ringhop-levels: the game binary was not found beside this tool; name it with --game FILE\n";
        return kExitFailed;
    }
    std::vector<LevelReport> reports;
    // Stops before anything is printed, so stdout holds no partial table when a try could not be
    // played.
    if (auto problem = runPlaytest(o, reports)) {
        std::cerr << "ringhop-levels: " << *problem << "\n";
        return kExitFailed;
    }
    const bool json = args.flag("--json");
    if (!json) std::cout << "level  wins/tries  median s  knocks  floor falls\n";
    for (const LevelReport& r : reports) {
        if (json) {
            std::cout << reportJson(r) << "\n";
            continue;
        }
        char line[128];
        // The median is rounded to whole seconds, 41.6 showing as 42, with "-" when no try was
        // won. The string made for it lives until the end of the whole call, so its c_str() is
        // still valid while snprintf reads it.
        std::snprintf(line, sizeof line, "%5d  %4d/%-5d  %8s  %6.2f  %11.2f\n", r.level, r.wins, r.tries,
                      r.medianSeconds ? std::to_string(static_cast<int>(std::lround(*r.medianSeconds))).c_str() : "-",
                      r.knocks, r.floorFalls);
        std::cout << line;
    }
    // The results are out before the files are written, so a failing --order or --plot does not
    // cost the player the table.
    std::cout.flush();
    if (const auto order = args.value("--order")) {
        // Turns a range from 1 with both ends included into iterators. Levels 3 to 7 become
        // begin+2 up to begin+7, which is five levels, the first matching reports[0].
        std::vector<Level> played(text.levels.begin() + (o.firstLevel - 1), text.levels.begin() + o.lastLevel);
        if (auto problem = writeOrdered(*order, played, reports)) {
            std::cerr << "ringhop-levels: " << *problem << "\n";
            return kExitFailed;
        }
    }
    if (const auto plot = args.value("--plot")) {
        // Names what the numbers depend on, for example "human-limited player, 20 tries a level,
        // ballSpeed=14".
        std::string title = std::string(o.human ? "human-limited player" : "perfect bot") + ", " +
                            std::to_string(o.tries) + " tries a level";
        for (const std::string& set : o.sets) title += ", " + set;
        if (auto problem = plotReports(reports, title, *plot)) {
            std::cerr << "ringhop-levels: " << *problem << "\n";
            return kExitFailed;
        }
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kHelp;
        return kExitOk;
    }
    // Filled in by the branch of the chosen command, since each one has its own option names.
    std::optional<Arguments> args;
    if (command == "gen") {
        args.emplace(command, std::vector<std::string>{"--out", "--seed", "--count"},
                     std::vector<std::string>{"--help", "-h"});
    } else if (command == "check") {
        // --game is a flag here, but takes a FILE in playtest; the lists are kept per command for
        // such cases.
        args.emplace(command, std::vector<std::string>{}, std::vector<std::string>{"--game", "--help", "-h"});
    } else if (command == "ship") {
        args.emplace(command, std::vector<std::string>{"--seed", "--count"}, std::vector<std::string>{"--help", "-h"});
    } else if (command == "playtest") {
        args.emplace(command,
                     std::vector<std::string>{"--level-file", "--levels", "--tries", "--seed", "--player", "--plot",
                                              "--jobs", "--game", "--order"},
                     std::vector<std::string>{"--json", "--help", "-h"}, std::vector<std::string>{"--set"});
    } else {
        return usageError("unknown command '" + command + "'");
    }
    // Bad usage is reported even when --help is among the words, since the flags are known only
    // once parsing is through.
    if (const std::optional<std::string> bad = args->parse(argc, argv)) return usageError(*bad);
    // Comes before the command runs, so `check --help` shows the text and does not complain about
    // the FILE it lacks.
    if (args->flag("--help") || args->flag("-h")) {
        std::cout << kHelp;
        return kExitOk;
    }
    if (command == "gen") return runGen(*args);
    if (command == "check") return runCheck(*args);
    if (command == "playtest") return runPlaytestCommand(*args);
    // Unknown commands were turned away above, so ship is the one left.
    return runShip(*args);
}
