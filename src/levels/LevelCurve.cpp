/*
 * Builds a ramp of levels from random candidates. A pool is drawn first, then each slot takes the
 * unused candidate that best fits its target ring count and turn, and shapes a copy of it to that
 * slot's limits. Difficulty is measured twice: on the raw angles to choose, and on the shaped ones
 * to sort the result.
 */
#include "levels/LevelCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "levels/LevelDifficulty.h"

namespace {

// Where the ring count reaches its top; the last fifth of the levels is all long towers.
constexpr double kFullRingsAt = 0.8;

struct Candidate {
    GeneratedLevel level;
    LevelDifficulty difficulty;
    bool used = false;
};

// Takes the nearest rank without interpolating: for 500 values, q = 0.05 gives index lround(24.95)
// = 25 of the sorted copy. values is taken by value so that sorting leaves the caller's order
// alone.
double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::lround(q * static_cast<double>(values.size() - 1)));
    return values[index];
}

// Ring count decides first and mean turn only breaks ties; on a full tie the earlier candidate
// stays. The result points into pool, so pool must not grow while it is in use. Null means no
// unused candidate is long enough.
Candidate* nearest(std::vector<Candidate>& pool, int targetRings, double targetTurn) {
    Candidate* best = nullptr;
    int bestRingGap = std::numeric_limits<int>::max();
    double bestTurnGap = std::numeric_limits<double>::infinity();
    for (Candidate& c : pool) {
        if (c.used || c.difficulty.rings < targetRings) continue;
        const int ringGap = c.difficulty.rings - targetRings;
        const double turnGap = std::abs(c.difficulty.meanTurn - targetTurn);
        if (ringGap < bestRingGap || (ringGap == bestRingGap && turnGap < bestTurnGap)) {
            best = &c;
            bestRingGap = ringGap;
            bestTurnGap = turnGap;
        }
    }
    return best;
}

}  // namespace

int longestRepeat(const std::vector<int>& angles) {
    int longest = 0;
    int run = 0;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        run = (i > 0 && angles[i] == angles[i - 1]) ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// Halfway, 55 + 57 * 0.5 = 83.5 rounds to 84 degrees.
int maxStepAt(double progress) {
    const double p = std::clamp(progress, 0.0, 1.0);
    return static_cast<int>(std::lround(kFirstMaxStep + (kLastMaxStep - kFirstMaxStep) * p));
}

// With maxStep 55, raw angles 350, 360, 360 become 350, 26, 62: the step of 10 is raised to 36 and
// wraps past 360, and the flat step keeps the last direction, also at 36. Fewer raw angles than
// rings give a shorter result.
std::vector<int> shapeAngles(const std::vector<int>& raw, int rings, int maxStep) {
    const std::size_t n = std::min(raw.size(), static_cast<std::size_t>(std::max(rings, 0)));
    std::vector<int> out;
    out.reserve(n);
    int direction = 1;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == 0) {
            out.push_back(((raw[0] % 360) + 360) % 360);
            continue;
        }
        // The noise never wraps round, so its plain difference is the way it turns.
        const int d = raw[k] - raw[k - 1];
        if (d != 0) direction = d > 0 ? 1 : -1;
        const int size = std::clamp(std::abs(d), kMinStep, std::max(kMinStep, maxStep));
        out.push_back(((out.back() + direction * size) % 360 + 360) % 360);
    }
    return out;
}

int curvePoolSize(int count) { return std::max(count * 10, 500); }

std::vector<GeneratedLevel> buildLevelCurve(engine::Random& rng, int count) {
    if (count <= 0) return {};
    std::vector<Candidate> pool;
    const int poolSize = curvePoolSize(count);
    pool.reserve(static_cast<std::size_t>(poolSize));
    std::vector<double> turns;
    // Most draws pass the repeat rule; the bound on attempts only keeps a bad rule from hanging.
    for (int attempt = 0; static_cast<int>(pool.size()) < poolSize; ++attempt) {
        GeneratedLevel level = generateLevel(rng);
        // Once attempts reach twenty times the pool size, repeats are let in too, so the loop
        // ends.
        if (longestRepeat(level.angles) > kMaxRepeatedRings && attempt < poolSize * 20) continue;
        const LevelDifficulty d = measureDifficulty(level.angles);
        turns.push_back(d.meanTurn);
        pool.push_back({std::move(level), d});
    }
    const double turnLow = percentile(turns, 0.05);
    const double turnHigh = percentile(turns, 0.95);

    std::vector<Candidate> chosen;
    for (int i = 0; i < count; ++i) {
        // A single slot would divide by zero, so it counts as the start of the ramp.
        const double p = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1);
        const double ringProgress = std::min(1.0, p / kFullRingsAt);
        const int targetRings = kFirstRings + static_cast<int>(std::lround(ringProgress * (kRingsMax - kFirstRings)));
        const double targetTurn = turnLow + (turnHigh - turnLow) * p;
        Candidate* pick = nearest(pool, targetRings, targetTurn);
        if (!pick) pick = nearest(pool, 1, targetTurn);  // the pool ran out of long ones
        pick->used = true;
        Candidate shaped = *pick;
        shaped.level.angles = shapeAngles(pick->level.angles, targetRings, maxStepAt(p));
        // levelTextOf() writes bare, so it has to be rebuilt from the shaped angles.
        shaped.level.bare = joinAngles(shaped.level.angles);
        shaped.difficulty = measureDifficulty(shaped.level.angles);
        chosen.push_back(std::move(shaped));
    }
    // Shaping changes the scores, so slot order need not be difficulty order; equal scores keep
    // their slot order.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const Candidate& a, const Candidate& b) { return a.difficulty.score < b.difficulty.score; });
    std::vector<GeneratedLevel> levels;
    levels.reserve(chosen.size());
    for (Candidate& c : chosen) levels.push_back(std::move(c.level));
    return levels;
}

std::string levelTextOf(const std::vector<GeneratedLevel>& levels) {
    std::string text;
    for (const GeneratedLevel& level : levels) text += level.bare + '\n';
    return text;
}
