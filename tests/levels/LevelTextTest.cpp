/*
 * Feeds level texts to the parser and compares the levels, the line numbers and the exact error
 * messages that come back. Two tables drive the parameterised tests, one of texts that must parse
 * and one of texts that must fail; single tests then cover the error fields, the one-field parser,
 * reading from disk, the checks on a parsed text and the cap on rings. A text becomes a list of
 * levels, each with its angles, plus a parallel list of source lines. At a fault the result
 * carries an error as well as the levels read before it.
 */
#include "levels/LevelText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

using Angles = std::vector<std::vector<int>>;

// Strips the levels down to their angles so that they compare with a plain nested list. On the way
// it checks that each stored count equals the number of angles, without ending the test on a
// mismatch.
Angles anglesOf(const LevelText& text) {
    Angles out;
    for (const Level& level : text.levels) {
        EXPECT_EQ(level.count, static_cast<int>(level.angles.size()));
        out.push_back(level.angles);
    }
    return out;
}

struct ParseCase {
    const char* name;
    std::string text;
    Angles levels;
    // The source line of each level, counted from 1 and indexed by the level's key.
    std::vector<int> lines;
};

// GoogleTest finds this overload by the argument's type and prints the case name in place of a
// dump of the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class LevelTextParse : public testing::TestWithParam<ParseCase> {};

TEST_P(LevelTextParse, GivesTheLevelsInKeyOrder) {
    const ParseCase& c = GetParam();
    const LevelText result = parseLevelText(c.text, "levels.txt");
    // error holds a value only on failure, and the streamed part is evaluated only when the
    // assertion fails, so the dereference is never reached for a good text.
    ASSERT_TRUE(result.ok()) << result.error->describe();
    EXPECT_EQ(anglesOf(result), c.levels);
    EXPECT_EQ(result.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTextParse,
    testing::Values(ParseCase{"ThreeLineExample",
                              "15,37,64,96,130,163,197\n220,251,,283,316\n350,12\n",
                              {{15, 37, 64, 96, 130, 163, 197}, {220, 251, 283, 316}, {350, 12}},
                              {1, 2, 3}},
                    ParseCase{"NoFinalLineFeed", "1,2\n3", {{1, 2}, {3}}, {1, 2}},
                    ParseCase{"BlankLinesAnywhere", "\n\n1\n\n\n2\n\n", {{1}, {2}}, {3, 6}},
                    ParseCase{"EmptyText", "", {}, {}}, ParseCase{"OnlyLineFeeds", "\n\n\n", {}, {}},
                    ParseCase{"OnlyCommasIsALevelWithNoRings", "1\n,,,\n2\n", {{1}, {}, {2}}, {1, 2, 3}},
                    ParseCase{"OneComma", ",", {{}}, {1}},
                    ParseCase{"EmptyFieldsAreSkipped", ",1,,2,\n", {{1, 2}}, {1}},
                    ParseCase{"Signs", "+5,-7,-0,+0\n", {{5, -7, 0, 0}}, {1}},
                    ParseCase{"WhiteSpaceAroundValues", " 5 ,\t-7\t,\v\f9 ,  +3\r\n", {{5, -7, 9, 3}}, {1}},
                    ParseCase{"CrLfLineEnds", "1,2\r\n3\r\n", {{1, 2}, {3}}, {1, 2}},
                    ParseCase{"Int32Limits", "2147483647,-2147483648\n", {{2147483647, -2147483648}}, {1}},
                    ParseCase{"LeadingZeros", "007,-0000000000000000000000012\n", {{7, -12}}, {1}},
                    ParseCase{"AnyIntegerIsAnAngle", "720,-45,360\n", {{720, -45, 360}}, {1}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::string text;
    // The whole message as describe() gives it: label, line, field, quoted text and reason.
    std::string described;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class LevelTextFault : public testing::TestWithParam<ErrorCase> {};

TEST_P(LevelTextFault, NamesTheLineFieldAndText) {
    const ErrorCase& c = GetParam();
    const LevelText result = parseLevelText(c.text, "levels.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->describe(), c.described);
}

// A field is skipped only when it has no characters at all, so a lone "\r" or a space is a fault,
// and "1,2,\r\n" fails at field 3. Skipped fields still count: in "1,,4a" the bad one is field 3.
// Form is judged before range, so "99999999999x" is reported as no integer although its digits
// alone would be too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelTextFault,
    testing::Values(
        ErrorCase{"LoneCarriageReturnLine", "1,2\n\r\n3\n", "levels.txt:2: field 1: '\\r' is not an integer"},
        ErrorCase{"TrailingCommaBeforeCrLf", "1,2,\r\n", "levels.txt:1: field 3: '\\r' is not an integer"},
        ErrorCase{"Word", "1,x,3", "levels.txt:1: field 2: 'x' is not an integer"},
        ErrorCase{"FieldsCountEmptyOnes", "1,,4a", "levels.txt:1: field 3: '4a' is not an integer"},
        ErrorCase{"OnlySpaces", "1\n \n", "levels.txt:2: field 1: ' ' is not an integer"},
        ErrorCase{"SignAlone", "+", "levels.txt:1: field 1: '+' is not an integer"},
        ErrorCase{"TwoSigns", "+-5", "levels.txt:1: field 1: '+-5' is not an integer"},
        ErrorCase{"SpaceAfterSign", "- 5", "levels.txt:1: field 1: '- 5' is not an integer"},
        ErrorCase{"SpaceInside", "5 5", "levels.txt:1: field 1: '5 5' is not an integer"},
        ErrorCase{"Decimal", "1.5", "levels.txt:1: field 1: '1.5' is not an integer"},
        ErrorCase{"Hex", "0x10", "levels.txt:1: field 1: '0x10' is not an integer"},
        ErrorCase{"Exponent", "1\n2\n3,1e3", "levels.txt:3: field 2: '1e3' is not an integer"},
        ErrorCase{"Semicolons", "1;2", "levels.txt:1: field 1: '1;2' is not an integer"},
        ErrorCase{"AboveInt32", "2147483648", "levels.txt:1: field 1: '2147483648' is out of range"},
        ErrorCase{"BelowInt32", "5,-2147483649", "levels.txt:1: field 2: '-2147483649' is out of range"},
        ErrorCase{"HugeNumber", "99999999999999999999999",
                  "levels.txt:1: field 1: '99999999999999999999999' is out of range"},
        ErrorCase{"FormBeforeRange", "99999999999x", "levels.txt:1: field 1: '99999999999x' is not an integer"},
        ErrorCase{"ControlCharacterShown", "1\x01", "levels.txt:1: field 1: '1\\x01' is not an integer"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(LevelTextErrorDetail, KeepsTheRawFieldAndStopsAtTheFirstFault) {
    const LevelText result = parseLevelText("10,20\n\n30\n40,\t7x\r\n50,y\n", "a/levels.txt");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->file, "a/levels.txt");
    EXPECT_EQ(result.error->line, 4);
    EXPECT_EQ(result.error->field, 2);
    // The text keeps its tab and carriage return, although white space is dropped when a value is
    // parsed.
    EXPECT_EQ(result.error->text, "\t7x\r");
    EXPECT_EQ(result.error->message, "is not an integer");
    // The levels ahead of the fault stay in the result; the faulty line adds none, not even its
    // good 40.
    EXPECT_EQ(anglesOf(result), (Angles{{10, 20}, {30}}));
}

TEST(LevelTextErrorDetail, LongFieldsAreCutInTheMessage) {
    const std::string field(500, '7');
    const LevelText result = parseLevelText(field, "f");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->text, field);
    // The error keeps all 500 digits; describe() alone shortens them, to 40 characters and three
    // dots.
    EXPECT_EQ(result.error->describe(), "f:1: field 1: '" + std::string(40, '7') + "...' is out of range");
}

TEST(LevelTextField, ParsesAndTellsRangeFromForm) {
    // Starts as true so that the first call has to reset it on success.
    bool outOfRange = true;
    EXPECT_EQ(parseLevelField(" -12\r", &outOfRange), -12);
    EXPECT_FALSE(outOfRange);
    // 4294967296 is 2 to the 32nd and would become 0 if it were cut to 32 bits, so it must be
    // refused rather than wrapped.
    EXPECT_EQ(parseLevelField("4294967296", &outOfRange), std::nullopt);
    EXPECT_TRUE(outOfRange);
    EXPECT_EQ(parseLevelField("12a", &outOfRange), std::nullopt);
    EXPECT_FALSE(outOfRange);
    EXPECT_EQ(parseLevelField("\xEF\xBC\x91"), std::nullopt);  // a full-width digit is no digit
}

TEST(LevelTextFile, ReadsAFileAndDropsAByteOrderMark) {
    TempFolder folder("read");
    const auto path = folder.path() / "levels.txt";
    // The literal is split because a hex escape takes in every hex digit that follows: "\xBF1"
    // would be read as one escape. The unnamed stream closes at the end of the statement, so the
    // bytes are on disk before the read.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF"
                                             "1,2\n3\n";
    const LevelText result = readLevelFile(path);
    ASSERT_TRUE(result.ok()) << result.error->describe();
    EXPECT_EQ(anglesOf(result), (Angles{{1, 2}, {3}}));
}

TEST(LevelTextFile, ErrorsCarryThePathAsLabel) {
    TempFolder folder("label");
    const auto path = folder.path() / "levels.txt";
    std::ofstream(path, std::ios::binary) << "1\n2,z\n";
    const LevelText result = readLevelFile(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->describe(), path.string() + ":2: field 2: 'z' is not an integer");
}

TEST(LevelTextFile, MissingFileOrFolderIsAnErrorNotACrash) {
    TempFolder folder("missing");
    const auto missing = folder.path() / "nope.txt";
    const LevelText gone = readLevelFile(missing);
    ASSERT_FALSE(gone.ok());
    // The reason at the end is the system's own text for a missing file, so this line depends on
    // the platform's wording.
    EXPECT_EQ(gone.error->describe(), missing.string() + ": cannot read the level text: No such file or directory");
    EXPECT_TRUE(gone.levels.empty());

    const LevelText dir = readLevelFile(folder.path());
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error->describe(), folder.path().string() + ": cannot read the level text: it is a folder");
}

TEST(LevelTextChecks, TooFewLevels) {
    std::string text;
    for (int i = 0; i < 80; ++i) text += "1,2\n";
    const LevelText eighty = parseLevelText(text, "f");
    EXPECT_EQ(levelCountError(eighty, "f", kLevelsTheGameNeeds), "f: holds 80 levels; the game needs at least 95");
    // The limit is inclusive: 80 levels satisfy a need of 80.
    EXPECT_EQ(levelCountError(eighty, "f", 80), std::nullopt);
    EXPECT_EQ(levelCountError(parseLevelText("1\n", "f"), "f", 2), "f: holds 1 level; the game needs at least 2");
    EXPECT_EQ(levelCountError(parseLevelText("", "f"), "f", 1), "f: holds 0 levels; the game needs at least 1");
}

TEST(LevelTextChecks, LevelWithoutRingsIsNamedByLineAndKey) {
    EXPECT_EQ(emptyLevelError(parseLevelText("1\n\n,,\n2\n", "f"), "f"), "f:3: the level under key 1 has no rings");
    EXPECT_EQ(emptyLevelError(parseLevelText("1\n\n2\n", "f"), "f"), std::nullopt);
}

}  // namespace

TEST(LevelTextCaps, ALevelOfTooManyRingsIsRefusedWithItsLine) {
    // Builds a line of n angles, with a comma before each one but the first: ringsOf(3) gives
    // "0,1,2". The remainder keeps the values within 0 to 359, so only their number can be at
    // fault.
    const auto ringsOf = [](int n) {
        std::string line;
        for (int i = 0; i < n; ++i) line += (i ? "," : "") + std::to_string(i % 360);
        return line;
    };
    // One below the cap, the cap itself and one above it: 9999 and 10000 rings pass, 10001 do not.
    for (int rings : {kMaxRingsPerLevel - 1, kMaxRingsPerLevel, kMaxRingsPerLevel + 1}) {
        SCOPED_TRACE(rings);
        const std::string text = "1,2\n" + ringsOf(rings) + "\n3\n";
        const LevelText parsed = parseLevelText(text, "big.txt");
        if (rings <= kMaxRingsPerLevel) {
            ASSERT_TRUE(parsed.ok()) << parsed.error->describe();
            EXPECT_EQ(parsed.levels[1].count, rings);
        } else {
            ASSERT_FALSE(parsed.ok());
            EXPECT_EQ(parsed.error->describe(), "big.txt:2: the level has 10001 rings; a level may have at most 10000");
            // Only "1,2" is left: the oversized level is not stored in part, and the line after it
            // is not read.
            EXPECT_EQ(parsed.levels.size(), 1u);
        }
    }
}
