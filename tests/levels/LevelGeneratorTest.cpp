/*
 * Tests the making of random levels from the noise function up to the files on disk. A seeded
 * generator feeds generateLevel and generateBatch, whose bare and annotated texts are taken apart
 * by the small readers below and compared with each other and with the real level parser. Fixed
 * seeds make each result repeatable, so the range and smoothness limits do not fail by chance. The
 * append tests write into temporary folders and check the exact bytes, including what is left when
 * a file cannot be opened.
 */
#include "levels/LevelGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "levels/LevelDifficulty.h"
#include "levels/LevelText.h"
#include "platform/core/Random.h"

namespace {

// An empty line in the middle is kept, but the final line end adds no entry: "1\n\n2\n" gives "1",
// "" and "2". The line counts in the append test rest on this.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line, '\n')) lines.push_back(line);
    return lines;
}

// Binary mode keeps line ends as they are stored. A file that cannot be opened reads as an empty
// string, so an empty result does not prove that the file exists.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// stoi throws on an empty or non-numeric field, so a line should pass isBareLine before it comes
// here.
std::vector<int> intsOf(const std::string& csv) {
    std::vector<int> out;
    std::istringstream in(csv);
    std::string field;
    while (std::getline(in, field, ',')) out.push_back(std::stoi(field));
    return out;
}

// Digits separated by single commas: nothing else, no empty field.
bool isBareLine(const std::string& line) {
    // Refusing a comma at the end also means that line[i + 1] below is a real character whenever
    // line[i] is a comma.
    if (line.empty() || line.front() == ',' || line.back() == ',') return false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ',' && line[i + 1] == ',') return false;
        if (c != ',' && (c < '0' || c > '9')) return false;
    }
    return true;
}

// The numbers start at -1, a value outside the range each of them is drawn from.
struct Annotation {
    int n = -1;
    int c = -1;
    float b = -1.0f;
    std::string angles;
};

// Reads "n:N,c:C,b:B|ANGLES"; empty when the line has another shape.
std::optional<Annotation> readAnnotation(const std::string& line) {
    const std::size_t c = line.find(",c:");
    const std::size_t b = line.find(",b:");
    const std::size_t bar = line.find('|');
    // rfind with position 0 looks only at the start of the line. The order check keeps the ranges
    // passed to number from running backwards.
    if (line.rfind("n:", 0) != 0 || c == std::string::npos || b == std::string::npos || bar == std::string::npos ||
        !(c < b && b < bar)) {
        return std::nullopt;
    }
    Annotation a;
    const auto number = [&](std::size_t from, std::size_t to, auto& out) {
        // from_chars stops at the first character that does not fit and still reports success, so
        // the end is compared too: "12x" is refused although 12 was read.
        const auto [end, ec] = std::from_chars(line.data() + from, line.data() + to, out);
        return ec == std::errc() && end == line.data() + to;
    };
    // The offsets step over the labels, two characters for "n:" and three for ",c:" and ",b:". In
    // "n:7,c:20,b:2.5|..." the marks are found at 3, 8 and 14, so the fields are the ranges 2 to
    // 3, 6 to 8 and 11 to 14.
    if (!number(2, c, a.n) || !number(c + 3, b, a.c) || !number(b + 3, bar, a.b)) return std::nullopt;
    a.angles = line.substr(bar + 1);
    return a;
}

TEST(LevelGenerator, BatchLinesAreLevelTextAndMatchTheirAnnotations) {
    engine::Random rng(42);
    const LevelBatch batch = generateBatch(rng);
    const std::vector<std::string> bare = linesOf(batch.bare);
    const std::vector<std::string> annotated = linesOf(batch.annotated);
    // Both sizes must hold before the loop, which uses one index for the two lists.
    ASSERT_EQ(bare.size(), 200u);
    ASSERT_EQ(annotated.size(), 200u);
    EXPECT_EQ(batch.bare.back(), '\n');
    EXPECT_EQ(batch.annotated.back(), '\n');

    for (std::size_t i = 0; i < bare.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_TRUE(isBareLine(bare[i])) << bare[i];
        const std::vector<int> angles = intsOf(bare[i]);
        EXPECT_GE(angles.size(), 20u);
        EXPECT_LE(angles.size(), 44u);
        for (const int a : angles) {
            EXPECT_GE(a, 0);
            EXPECT_LE(a, 359);
        }

        const std::optional<Annotation> note = readAnnotation(annotated[i]);
        ASSERT_TRUE(note.has_value()) << annotated[i];
        EXPECT_EQ(note->angles, bare[i]);
        const int n = note->n;
        const int c = note->c;
        const float b = note->b;
        EXPECT_EQ(c, static_cast<int>(angles.size()));
        // The annotation is enough to make the level again: b's text reads back as the same float.
        EXPECT_EQ(noiseAngles(n, c, b), angles);
    }

    const LevelText parsed = parseLevelText(batch.bare, "output_s");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.levels.size(), 200u);
}

TEST(LevelGenerator, DrawsReachBothEndsOfTheirRanges) {
    engine::Random rng(7);
    // Each minimum starts above its range and each maximum below it, so the first draw replaces
    // them all.
    int cMin = 1000, cMax = -1, nMin = 100000, nMax = -1;
    float bMin = 100.0f, bMax = -1.0f;
    for (int i = 0; i < 4000; ++i) {
        const GeneratedLevel level = generateLevel(rng);
        cMin = std::min(cMin, level.c);
        cMax = std::max(cMax, level.c);
        nMin = std::min(nMin, level.n);
        nMax = std::max(nMax, level.n);
        bMin = std::min(bMin, level.b);
        bMax = std::max(bMax, level.b);
        ASSERT_EQ(level.c, static_cast<int>(level.angles.size()));
    }
    EXPECT_EQ(cMin, 20);
    // The count is drawn with an upper bound of 45 that is itself left out. With 25 possible
    // counts and 4000 draws, both ends are practically sure to turn up.
    EXPECT_EQ(cMax, 44);
    EXPECT_GE(nMin, 0);
    EXPECT_LT(nMin, 100);
    EXPECT_LE(nMax, 9999);
    EXPECT_GT(nMax, 9900);
    EXPECT_GE(bMin, 2.0f);
    EXPECT_LT(bMin, 2.1f);
    EXPECT_LE(bMax, 10.0f);
    EXPECT_GT(bMax, 9.9f);
}

TEST(LevelGenerator, DrawsNThenCThenB) {
    // A second generator with the same seed repeats the draws by hand. Changing their order, or
    // drawing anything extra before b, breaks the match and changes the levels that a given seed
    // produces.
    engine::Random reference(99);
    const int n = reference.rangeInt(0, 10000);
    const int c = reference.rangeInt(20, 45);
    const float b = reference.rangeFloat(2.0f, 10.0f);
    engine::Random rng(99);
    const GeneratedLevel level = generateLevel(rng);
    EXPECT_EQ(level.n, n);
    EXPECT_EQ(level.c, c);
    EXPECT_EQ(level.b, b);
}

TEST(LevelGenerator, SameSeedSameLevelsOtherSeedOtherLevels) {
    engine::Random a(5), b(5), c(6);
    const LevelBatch first = generateBatch(a);
    const LevelBatch again = generateBatch(b);
    EXPECT_EQ(first.bare, again.bare);
    EXPECT_EQ(first.annotated, again.annotated);
    EXPECT_NE(first.bare, generateBatch(c).bare);
}

TEST(LevelGenerator, LargerBGivesSmallerChangesBetweenRings) {
    std::vector<double> meanTurn;
    int steepestAtTen = 0;
    for (const float b : {2.0f, 3.0f, 5.0f, 10.0f}) {
        double sum = 0.0;
        for (int n = 0; n < 300; ++n) {
            // The factor 31 spreads the 300 samples over starting values from 0 to 9269, within
            // the range that real levels draw n from. All have 44 rings, so b alone differs
            // between the averages.
            const std::vector<int> angles = noiseAngles(n * 31, 44, b);
            sum += measureDifficulty(angles).meanTurn;
            if (b == 10.0f) {
                for (std::size_t i = 1; i < angles.size(); ++i)
                    steepestAtTen = std::max(steepestAtTen, ringTurn(angles[i - 1], angles[i]));
            }
        }
        meanTurn.push_back(sum / 300);
    }
    for (std::size_t i = 1; i < meanTurn.size(); ++i) EXPECT_LT(meanTurn[i], meanTurn[i - 1]) << i;
    EXPECT_GT(meanTurn.front(), 2 * meanTurn.back());
    // A smooth level is a walk, not a scatter: no ring jumps far from the one below it.
    EXPECT_LE(steepestAtTen, 72);
}

TEST(LevelGenerator, NoiseStaysBelowOneSoAnglesStayBelow360) {
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        // The samples run from 0 to about 2740 in steps that are mostly fractional, so values
        // between whole numbers are tested as well.
        const float v = levelNoise(static_cast<float>(i) * 0.0137f);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LT(high, 1.0f);
    // Spread over the whole range, so that levels use the whole circle.
    EXPECT_LT(low, 0.02f);
    EXPECT_GT(high, 0.98f);
}

TEST(LevelGenerator, FloatTextIsShortestRoundTrip) {
    EXPECT_EQ(floatText(2.0f), "2");
    EXPECT_EQ(floatText(10.0f), "10");
    EXPECT_EQ(floatText(2.5f), "2.5");
    EXPECT_EQ(floatText(0.1f), "0.1");
    EXPECT_EQ(floatText(3.1415927f), "3.1415927");
    engine::Random rng(3);
    for (int i = 0; i < 1000; ++i) {
        const float v = rng.rangeFloat(2.0f, 10.0f);
        const std::string text = floatText(v);
        float back = 0.0f;
        // The error code can go unchecked: a failed read leaves back at 0, which lies outside 2 to
        // 10 and fails the comparison.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, v) << text;
    }
}

TEST(LevelGeneratorAppend, TwoRunsLeave400LinesFirst200Unchanged) {
    TempFolder folder("append");
    engine::Random rng(11);
    const LevelBatch first = generateBatch(rng);
    const LevelBatch second = generateBatch(rng);
    ASSERT_EQ(appendBatch(first, folder.path()), std::nullopt);
    const std::string bareAfterOne = fileText(folder.path() / "output_s");
    const std::string annotatedAfterOne = fileText(folder.path() / "output_s2");
    // The batch already ends with a line end and appendBatch adds one more, which leaves an empty
    // line after each run.
    EXPECT_EQ(bareAfterOne, first.bare + "\n");
    EXPECT_EQ(annotatedAfterOne, first.annotated + "\n");

    ASSERT_EQ(appendBatch(second, folder.path()), std::nullopt);
    for (const auto& [name, one, two] : {std::tuple{"output_s", first.bare, second.bare},
                                         std::tuple{"output_s2", first.annotated, second.annotated}}) {
        SCOPED_TRACE(name);
        const std::string text = fileText(folder.path() / name);
        EXPECT_EQ(text, one + "\n" + two + "\n");
        const std::vector<std::string> lines = linesOf(text);
        // Each run leaves 200 levels and one empty line, so two runs make 402 lines with the empty
        // ones at indexes 200 and 401.
        ASSERT_EQ(lines.size(), 402u);
        EXPECT_EQ(lines[200], "");
        EXPECT_EQ(lines[401], "");
        const auto levelLines =
            std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
        EXPECT_EQ(levelLines, 400);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 200), linesOf(one));
    }
    // output_s is itself a level text: the empty lines between runs are skipped.
    const LevelText parsed = readLevelFile(folder.path() / "output_s");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.levels.size(), 400u);
}

TEST(LevelGeneratorAppend, KeepsEarlierContent) {
    TempFolder folder("keep");
    // The temporary stream closes at the end of this statement, so its text is in the file before
    // appendBatch opens it.
    std::ofstream(folder.path() / "output_s", std::ios::binary) << "1,2,3\n";
    engine::Random rng(1);
    const LevelBatch batch = generateBatch(rng, 3);
    ASSERT_EQ(appendBatch(batch, folder.path()), std::nullopt);
    EXPECT_EQ(fileText(folder.path() / "output_s"), "1,2,3\n" + batch.bare + "\n");
}

TEST(LevelGeneratorAppend, UnwritableFolderIsReportedAndTouchesNeitherFile) {
    TempFolder folder("unwritable");
    // Two levels of folder are absent, and the append is expected to report that instead of
    // creating them.
    const auto missing = folder.path() / "no" / "such";
    engine::Random rng(1);
    const auto error = appendBatch(generateBatch(rng, 2), missing);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find((missing / "output_s").string() + ": cannot open for appending"), std::string::npos)
        << *error;

    // output_s2 cannot be made (a folder stands in its place): output_s must stay as it was.
    std::filesystem::create_directory(folder.path() / "output_s2");
    // The bare file could be opened here, so leaving it untouched means that both files must be
    // known to open before either is written.
    const auto blocked = appendBatch(generateBatch(rng, 2), folder.path());
    ASSERT_TRUE(blocked.has_value());
    EXPECT_NE(blocked->find("output_s2"), std::string::npos) << *blocked;
    // An empty string also stands for an absent file, so output_s may have been created as long as
    // nothing was written to it.
    EXPECT_EQ(fileText(folder.path() / "output_s"), "");
}

}  // namespace
