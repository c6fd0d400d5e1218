/*
 * Compares the portable conversions between numbers and decimal text with the standard library,
 * and with the versions directly in the engine namespace. Writing is checked against std::to_chars
 * at chosen edge values, then by reading random values back bit for bit. Reading is checked with a
 * table of accepted and refused texts, where a refusal must leave the output untouched, and at the
 * ends of the float range.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/core/TextFormat.h"

namespace {

using engine::portable::parseDecimal;
using engine::portable::shortestText;

// The reference text: to_chars without a format picks the shortest text that reads back as the
// value, and the fixed form on a tie. The longest for a double has 24 characters, as in
// -2.2250738585072014e-308, so the buffer can't run out and ec needs no check.
template <class T>
std::string standardText(T value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, end);
}

// The portable texts are the standard library's, at the edges of each type's range and where the
// choice between fixed and scientific notation turns.
TEST(TextFormat, ShortestTextMatchesTheStandardLibrary) {
    // Notation turns on length: 99999 stays fixed, but 100000 (6 characters) loses to 1e+05 (5).
    // On the small side 0.001 ties with 1e-03 and stays fixed, while 0.0001 becomes 1e-04.
    // 16777217 is 2^24 + 1, which a float can't hold, so it is stored as 16777216. The text of
    // -0.0 must keep its sign.
    const float floats[] = {0.0f,
                            -0.0f,
                            0.1f,
                            12.5f,
                            250.0f,
                            13.5f,
                            1.5f,
                            85.0f,
                            1e5f,
                            99999.0f,
                            123456.0f,
                            1e-5f,
                            0.0001f,
                            0.001f,
                            16777216.0f,
                            16777217.0f,
                            3.4028235e38f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::lowest(),
                            -7.25f,
                            1.0f / 3.0f,
                            2.0f / 3.0f};
    for (float f : floats) EXPECT_EQ(shortestText(f), standardText(f)) << standardText(f);
    // Includes the smallest subnormal, the smallest normal and the largest double.
    // 9007199254740993 is 2^53 + 1 and is stored as 9007199254740992; 1e23 has no exact double
    // either, yet its shortest text is still 1e+23.
    const double doubles[] = {0.0,
                              -0.0,
                              0.1,
                              0.3,
                              1e16,
                              1e15,
                              123456789012345680.0,
                              1e-7,
                              5e-324,
                              2.2250738585072014e-308,
                              1.7976931348623157e308,
                              -1e22,
                              1e23,
                              9007199254740993.0,
                              1.0 / 3.0};
    for (double d : doubles) EXPECT_EQ(shortestText(d), standardText(d)) << standardText(d);
}

TEST(TextFormat, ValuesThatAreNotFiniteHaveTheirNames) {
    EXPECT_EQ(shortestText(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(shortestText(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortestText(std::numeric_limits<double>::quiet_NaN()), "nan");
    EXPECT_EQ(engine::shortestText(std::numeric_limits<float>::infinity()), "inf");
}

// Every text reads back as the value it came from, over random bit patterns of both types.
TEST(TextFormat, EveryTextReadsBackAsItsValue) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    int differentFromStandard = 0;
    for (int i = 0; i < 10000; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        const double d = std::bit_cast<double>(rng());
        // Random bits also form infinities and NaNs. They are skipped because a NaN's text does
        // not carry all its bits, so the comparison below would fail.
        if (std::isfinite(f)) {
            float back = 0;
            ASSERT_EQ(parseDecimal(shortestText(f), back), std::errc()) << shortestText(f);
            // Comparing bits and not values tells -0 from 0, which compare equal as floats.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << shortestText(f);
            // Counts texts whose length differs from the standard one; other digits of the same
            // length are not counted.
            differentFromStandard += shortestText(f).size() != standardText(f).size();
        }
        if (std::isfinite(d)) {
            double back = 0;
            ASSERT_EQ(parseDecimal(shortestText(d), back), std::errc()) << shortestText(d);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << shortestText(d);
            differentFromStandard += shortestText(d).size() != standardText(d).size();
        }
    }
    // Never longer than the shortest text, bar the rare value just above a power of two whose
    // nearest decimal falls outside its narrower lower half.
    EXPECT_LE(differentFromStandard, 20);
}

struct ParseCase {
    const char* text;
    std::errc result;
    double value;  // when read
};

// The texts std::from_chars refuses are refused, whatever strtod would make of them.
TEST(TextFormat, ParseTakesWhatTheStandardLibraryTakes) {
    const double inf = std::numeric_limits<double>::infinity();
    // The whole text must be one number: "12abc", "1 " and "1e" are refused although each begins
    // with one. Infinity is accepted when spelled out, but a number too large for a double is out
    // of range and does not become infinity, just as 1e-400 does not become 0.
    const ParseCase cases[] = {
        {"12.5", std::errc(), 12.5},
        {"-0.25", std::errc(), -0.25},
        {".5", std::errc(), 0.5},
        {"5.", std::errc(), 5.0},
        {"1e3", std::errc(), 1000.0},
        {"1E-2", std::errc(), 0.01},
        {"2e+2", std::errc(), 200.0},
        {"INF", std::errc(), inf},
        {"-infinity", std::errc(), -inf},
        {"", std::errc::invalid_argument, 0},
        {"-", std::errc::invalid_argument, 0},
        {".", std::errc::invalid_argument, 0},
        {"+1", std::errc::invalid_argument, 0},
        {" 1", std::errc::invalid_argument, 0},
        {"1 ", std::errc::invalid_argument, 0},
        {"0x10", std::errc::invalid_argument, 0},
        {"1e", std::errc::invalid_argument, 0},
        {"1e+", std::errc::invalid_argument, 0},
        {"12abc", std::errc::invalid_argument, 0},
        {"1,5", std::errc::invalid_argument, 0},
        {"infinit", std::errc::invalid_argument, 0},
        {"4.9e-324", std::errc(), 4.9e-324},
        {"1e-400", std::errc::result_out_of_range, 0},
        {"1e400", std::errc::result_out_of_range, 0},
        {"-1e400", std::errc::result_out_of_range, 0},
    };
    for (const ParseCase& c : cases) {
        // No case expects 42, so a parser that reports success without storing a value is caught,
        // and so is one that stores something on a refusal.
        double portable = 42.0, standard = 42.0;
        const std::errc got = parseDecimal(c.text, portable);
        EXPECT_EQ(got, c.result) << '"' << c.text << '"';
        EXPECT_EQ(engine::parseDecimal(c.text, standard), c.result) << '"' << c.text << '"';
        if (c.result == std::errc()) {
            // Exact equality is meant: the parser must round to the same double as the compiler
            // does for the literal.
            EXPECT_EQ(portable, c.value) << c.text;
            EXPECT_EQ(standard, c.value) << c.text;
        } else {
            EXPECT_EQ(portable, 42.0) << "changed by a refused text: " << c.text;
            EXPECT_EQ(standard, 42.0) << "changed by a refused text: " << c.text;
        }
    }
    // NaN differs from itself, so it can't go through the table's equality check. The text in
    // brackets may hold letters, digits and underscores, which is why the hyphen is refused.
    double nan = 0;
    EXPECT_EQ(parseDecimal("nan", nan), std::errc());
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_EQ(parseDecimal("nan(x_1)", nan), std::errc());
    EXPECT_EQ(parseDecimal("nan(x-1)", nan), std::errc::invalid_argument);
}

// A float's range ends sooner than a double's, at both ends.
TEST(TextFormat, FloatRangeEndsAtTheLargestFloat) {
    // The type of the output decides the range: 3.5e38 would fit a double but is refused for this
    // float.
    float f = 0;
    EXPECT_EQ(parseDecimal("3.4028235e38", f), std::errc());
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    EXPECT_EQ(parseDecimal("3.5e38", f), std::errc::result_out_of_range);
    EXPECT_EQ(engine::parseDecimal("3.5e38", f), std::errc::result_out_of_range);
    // Still the largest float, since neither refusal wrote to f.
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    // Subnormal floats read; below half the smallest one the text is out of range.
    EXPECT_EQ(parseDecimal("1e-45", f), std::errc());
    // The smallest float is about 1.4e-45 and half of it about 7e-46. 1e-45 lies above that half
    // and rounds up to it; 1e-46 lies below and is refused instead of becoming 0.
    EXPECT_EQ(f, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(parseDecimal("1e-46", f), std::errc::result_out_of_range);
    EXPECT_EQ(engine::parseDecimal("1e-46", f), std::errc::result_out_of_range);
}

}  // namespace
