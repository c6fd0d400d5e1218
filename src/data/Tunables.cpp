#include "data/Tunables.h"

#include <cmath>

#include "data/LocalDBManager.h"
#include "platform/core/TextFormat.h"

namespace tunables {
namespace {

// The ball's launch speed is bounded by the tower's geometry, rings 2 apart: at 12.5 (the
// registry's own launch value) a bounce lifts the ball 1.0 clear of the next ring's stair, over
// half a second above it in which to turn that stair under the ball; at 13.5 the ball's top
// stops 0.05 under the stair two rings up, so only the next ring can ever knock the ball back.
// The VS chest's platform follows the speed (ballflight::chestPlatformAboveTopRing).
constexpr Tunable kTunables[] = {
    // Seconds between interstitial ads: from a short run's length to an hour.
    {"interTimeLimit", Kind::Integer, 60, 60, 30, 3600},
    {"ballSpeed", Kind::Float, 12.5, 13.5, 12.5, 13.5},
    // Degrees for a drag across the screen: at least a half turn in one drag from edge to edge,
    // at most a turn a finger can still place on one stair.
    {"rotSpeed", Kind::Float, 250, 250, 180, 500},
    // Seconds between the VS opponent's moves: above the ball's bounce (1.08 s at 13.5), so a
    // player who lands every bounce outclimbs it; the opponent's routine reads more than ten
    // seconds as 1.5. The registry starts at 1 until the remote settings' value is copied in.
    {"enemySecond", Kind::Float, 1.0, 1.5, 1.2, 10},
    // Percent of the opponent's moves that succeed.
    {"enemyChance", Kind::Integer, 85, 85, 50, 95},
    // Landings for which the safety floor stays: at least the first, at most a short level.
    {"secureCount", Kind::Integer, 5, 5, 1, 20},
};

}  // namespace

std::span<const Tunable> all() { return kTunables; }

const Tunable* find(std::string_view key) {
    for (const Tunable& t : kTunables)
        if (key == t.key) return &t;
    return nullptr;
}

double launchValue(std::string_view key) {
    const Tunable* t = find(key);
    return t ? t->launch : 0.0;
}

void storeLaunchValues() {
    for (const Tunable& t : kTunables) store(t, t.launch);
}

std::string rangeText(const Tunable& t) { return engine::shortestText(t.min) + " to " + engine::shortestText(t.max); }

std::optional<double> check(const Tunable& t, double value, std::string& error) {
    if (!std::isfinite(value)) {
        error = "is not a number";
        return std::nullopt;
    }
    // Truncation toward zero comes first: 90.9 seconds is 90, and it is the stored value that
    // must lie in the range.
    const double stored = t.kind == Kind::Integer ? std::trunc(value) : value;
    if (!(stored >= t.min && stored <= t.max)) {
        error = "is outside the safe range " + rangeText(t);
        return std::nullopt;
    }
    return t.kind == Kind::Float ? static_cast<double>(static_cast<float>(stored)) : stored;
}

std::optional<double> check(const Tunable& t, std::string_view text, std::string& error) {
    double value = 0.0;
    if (engine::parseDecimal(text, value) != std::errc()) {
        error = "is not a number";
        return std::nullopt;
    }
    return check(t, value, error);
}

void store(const Tunable& t, double value) {
    const std::string_view key = t.key;
    if (key == "interTimeLimit")
        LocalDBManager::interTimeLimit = static_cast<int>(value);
    else if (key == "ballSpeed")
        LocalDBManager::ballSpeed = static_cast<float>(value);
    else if (key == "rotSpeed")
        LocalDBManager::rotSpeed = static_cast<float>(value);
    else if (key == "enemySecond")
        LocalDBManager::enemySecond = static_cast<float>(value);
    else if (key == "enemyChance")
        LocalDBManager::enemyChance = static_cast<int>(value);
    else if (key == "secureCount")
        LocalDBManager::secureCount = static_cast<int>(value);
}

}  // namespace tunables
