#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plays levels many times headless, each try a game process of its own with a bot at the
// controls, and tells per level how the tries went.
struct PlaytestOptions {
    std::string game;       // the game binary
    std::string levelFile;  // empty: the shipped levels
    int firstLevel = 1;     // as the player sees them, from 1
    int lastLevel = 1;
    int tries = 20;
    std::uint64_t seed = 1;
    bool human = true;              // the player with a person's limits, else the perfect bot
    std::vector<std::string> sets;  // KEY=VALUE tunables passed on to the game
    int jobs = 1;                   // tries played at once
    // Game seconds after which a try that has not ended counts as lost.
    double tryLimit = 300.0;
};

// One try: the game's summary line read back.
struct TryResult {
    bool won = false;
    double seconds = 0.0;  // time played, menu and result screens left out
    int knocks = 0;
    int floorFalls = 0;
};

struct LevelReport {
    int level = 0;
    int tries = 0;
    int wins = 0;
    std::optional<double> medianSeconds;  // over the won tries; none when nothing was won
    double knocks = 0.0;                  // per try
    double floorFalls = 0.0;              // per try
};

// Reads a try's result from the game's --summary line; nothing when it is not one.
std::optional<TryResult> tryResultOf(const std::string& summaryLine);

// Sums the tries of one level.
LevelReport reportOf(int level, const std::vector<TryResult>& tries);

// The report as one JSON line, as `playtest --json` prints it.
std::string reportJson(const LevelReport& report);

// Plays every try, options.jobs at a time. On a try that could not be played (the game would not
// start, or said something that is not a summary) returns the message instead.
std::optional<std::string> runPlaytest(const PlaytestOptions& options, std::vector<LevelReport>& reports);

// Draws the reports as a PNG through the system's Python and matplotlib; a message on failure.
std::optional<std::string> plotReports(const std::vector<LevelReport>& reports, const std::string& title,
                                       const std::string& pngPath);

// The game binary beside this tool, or in the games folder beside it as installed; empty if neither.
std::string findGameBinary();
