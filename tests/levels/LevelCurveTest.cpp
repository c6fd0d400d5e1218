#include "levels/LevelCurve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "levels/LevelDifficulty.h"
#include "levels/LevelText.h"
#include "platform/core/Random.h"

namespace {

struct Span {
    double rings = 0.0;
    double meanTurn = 0.0;
    double score = 0.0;
};

// Average measures over levels [from, to).
template <typename Angles>
Span spanOf(const std::vector<Angles>& levels, std::size_t from, std::size_t to) {
    Span s;
    for (std::size_t i = from; i < to; ++i) {
        const LevelDifficulty d = measureDifficulty(levels[i]);
        s.rings += d.rings;
        s.meanTurn += d.meanTurn;
        s.score += d.score;
    }
    const double n = static_cast<double>(to - from);
    return {s.rings / n, s.meanTurn / n, s.score / n};
}

// The curve is gentle: first ten short and smooth, last ten long and rough, middle in between.
template <typename Angles>
void expectGentleCurve(const std::vector<Angles>& levels) {
    ASSERT_GE(levels.size(), 30u);
    const std::size_t n = levels.size();
    const Span first = spanOf(levels, 0, 10);
    const Span middle = spanOf(levels, n / 2 - 5, n / 2 + 5);
    const Span last = spanOf(levels, n - 10, n);
    EXPECT_LT(first.rings, middle.rings);
    EXPECT_LT(middle.rings, last.rings);
    EXPECT_LT(first.meanTurn, middle.meanTurn);
    EXPECT_LT(middle.meanTurn, last.meanTurn);
    EXPECT_LE(first.rings, 24.0);
    EXPECT_GE(last.rings, 40.0);
    EXPECT_LT(first.score, middle.score);
    EXPECT_LT(middle.score, last.score);
}

std::vector<std::vector<int>> anglesOf(const std::vector<GeneratedLevel>& levels) {
    std::vector<std::vector<int>> out;
    for (const GeneratedLevel& l : levels) out.push_back(l.angles);
    return out;
}

TEST(LevelCurve, LongestRepeat) {
    EXPECT_EQ(longestRepeat({}), 0);
    EXPECT_EQ(longestRepeat({5}), 1);
    EXPECT_EQ(longestRepeat({1, 2, 3}), 1);
    EXPECT_EQ(longestRepeat({1, 1, 2, 2, 2, 3}), 3);
    EXPECT_EQ(longestRepeat({7, 7, 7, 7}), 4);
}

TEST(LevelCurve, RampsFromShortAndSmoothToLongAndRough) {
    engine::Random rng(2024);
    const std::vector<GeneratedLevel> levels = buildLevelCurve(rng, 150);
    ASSERT_EQ(levels.size(), 150u);
    expectGentleCurve(anglesOf(levels));
    double previous = 0.0;
    for (const GeneratedLevel& level : levels) {
        const LevelDifficulty d = measureDifficulty(level.angles);
        EXPECT_GE(d.score, previous) << level.bare;
        EXPECT_LE(longestRepeat(level.angles), kMaxRepeatedRings) << level.bare;
        previous = d.score;
    }
}

TEST(LevelCurve, RepeatableAndSmallCountsWork) {
    engine::Random a(8), b(8);
    EXPECT_EQ(levelTextOf(buildLevelCurve(a, 40)), levelTextOf(buildLevelCurve(b, 40)));
    engine::Random c(8);
    EXPECT_EQ(buildLevelCurve(c, 1).size(), 1u);
    EXPECT_TRUE(buildLevelCurve(c, 0).empty());
    EXPECT_EQ(levelTextOf({}), "");
}

TEST(ShippedLevelText, ParsesAndHoldsWhatTheGameNeeds) {
    const std::filesystem::path path = std::filesystem::path(RINGHOP_ASSET_DIR) / "levels.txt";
    const LevelText text = readLevelFile(path);
    ASSERT_TRUE(text.ok()) << text.error->describe();
    EXPECT_GE(text.levels.size(), 120u);
    EXPECT_EQ(levelCountError(text, path.string(), kLevelsTheGameNeeds), std::nullopt);
    EXPECT_EQ(emptyLevelError(text, path.string()), std::nullopt);

    std::ifstream in(path, std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(raw.find('\r'), std::string::npos) << "LF line ends only";
    EXPECT_EQ(raw.find("\n\n"), std::string::npos) << "no blank lines";
    EXPECT_EQ(raw.find(' '), std::string::npos);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.back(), '\n');
    // One level per line, so the line of key k is k + 1.
    for (std::size_t k = 0; k < text.lines.size(); ++k) EXPECT_EQ(text.lines[k], static_cast<int>(k) + 1);

    std::vector<std::vector<int>> levels;
    std::set<std::vector<int>> distinct;
    for (const Level& level : text.levels) {
        EXPECT_GE(level.count, kFirstRings);
        EXPECT_LE(level.count, 44);
        for (const int a : level.angles) {
            EXPECT_GE(a, 0);
            EXPECT_LE(a, 359);
        }
        levels.push_back(level.angles);
        distinct.insert(level.angles);
    }
    EXPECT_EQ(distinct.size(), levels.size()) << "no level ships twice";
    expectGentleCurve(levels);
}

}  // namespace

// Each step keeps the noise's direction and is held between the least step and the level's
// widest; flat noise keeps the way it last went.
TEST(LevelCurve, ShapedStepsStayBetweenTheLeastAndTheWidest) {
    struct Case {
        std::vector<int> raw;
        int rings;
        int maxStep;
        std::vector<int> shaped;
    };
    const int lo = kMinStep;
    const Case cases[] = {
        {{100, 100 + lo - 1}, 2, 60, {100, 100 + lo}},                        // just under the least: raised to it
        {{100, 100 + lo}, 2, 60, {100, 100 + lo}},                            // at it: kept
        {{100, 100 + lo + 1}, 2, 60, {100, 100 + lo + 1}},                    // just over: kept
        {{100, 159, 100}, 3, 60, {100, 159, 100}},                            // under the widest, both ways
        {{100, 160, 221}, 3, 60, {100, 160, 220}},                            // at it, and just over: cut to it
        {{100, 90, 90, 95}, 4, 60, {100, 100 - lo, 100 - 2 * lo, 100 - lo}},  // flat keeps the way down
        {{350, 355}, 2, 60, {350, (350 + lo) % 360}},                         // round past 359
        {{370, 300}, 2, 90, {10, 300}},                                       // any angle in, 0 to 359 out
        {{100, 200, 300, 400}, 2, 100, {100, 200}},                           // cut to the ring count
        {{100, 200}, 5, 100, {100, 200}},                                     // a short candidate stays short
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapeAngles(c.raw, c.rings, c.maxStep), c.shaped) << c.raw[0] << " " << c.raw[1];
    EXPECT_EQ(maxStepAt(0.0), kFirstMaxStep);
    EXPECT_EQ(maxStepAt(1.0), kLastMaxStep);
    EXPECT_EQ(maxStepAt(-1.0), kFirstMaxStep);
    EXPECT_EQ(maxStepAt(2.0), kLastMaxStep);
}

// What the shipped text promises a player: the first level short, and no step anywhere that
// leaves the next stair over the ball's rise or asks for more drag than the widest.
TEST(ShippedLevelText, EveryStepLeavesTheBallsRiseFreeAndTheFirstLevelIsShort) {
    const LevelText text = readLevelFile(std::filesystem::path(RINGHOP_ASSET_DIR) / "levels.txt");
    ASSERT_TRUE(text.ok());
    ASSERT_FALSE(text.levels.empty());
    EXPECT_EQ(text.levels.front().count, kFirstRings);
    for (std::size_t i = 0; i < text.levels.size(); ++i) {
        const std::vector<int>& a = text.levels[i].angles;
        for (std::size_t k = 1; k < a.size(); ++k) {
            EXPECT_GE(ringTurn(a[k - 1], a[k]), kMinStep) << "level " << i + 1 << " ring " << k + 1;
            EXPECT_LE(ringTurn(a[k - 1], a[k]), kLastMaxStep) << "level " << i + 1 << " ring " << k + 1;
        }
    }
}
