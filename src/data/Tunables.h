#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The six gameplay tunables that a live team may set from the remote settings, each with its
// default and the range in which the game is known to play as designed. A value from outside
// (the remote settings, a tool) goes through check() and store(): one that is not a number, or
// falls outside its range, is refused with a reason and the tunable keeps what it had.
namespace tunables {

enum class Kind { Integer, Float };

struct Tunable {
    const char* key;
    Kind kind;
    double launch;    // the registry's value from start-up until the remote settings arrive
    double fallback;  // the default registered with the remote settings
    double min;       // the safe range, both ends included
    double max;
};

// In the order the remote settings register their defaults.
std::span<const Tunable> all();
const Tunable* find(std::string_view key);

// The value the tunable would hold (integers truncated toward zero), or nothing with `error`
// saying why it is refused.
std::optional<double> check(const Tunable& t, double value, std::string& error);
std::optional<double> check(const Tunable& t, std::string_view text, std::string& error);

// Assigns the registry field of `t`; `value` must have passed check().
void store(const Tunable& t, double value);

// The registry's value of the tunable named `key` at start-up (0 for a name that is none).
double launchValue(std::string_view key);
// Puts every tunable back to its value at start-up.
void storeLaunchValues();

// The range as text, "12 to 13.5".
std::string rangeText(const Tunable& t);

}  // namespace tunables
