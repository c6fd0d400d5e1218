/*
 * Bakes a real font into an atlas and checks the glyphs, the fallbacks when a face is missing, and
 * the text blocks laid out from it. The layout tests share one atlas and compare blocks with each
 * other or with their box, so few numbers depend on the font's exact metrics. The loading tests
 * build their own atlas and read the log.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/TextLayout.h"

namespace engine::render {
namespace {

// Loads on first use and lives until the program ends, so glyph references taken from it stay
// valid. A failed load is reported in whichever test calls this first.
const FontAtlas& font() {
    static FontAtlas atlas = [] {
        FontAtlas a;
        EXPECT_TRUE(a.load(RINGHOP_TEST_FONT));
        return a;
    }();
    return atlas;
}

TEST(FontAtlas, BakesRegularAndBoldGlyphsApart) {
    const Glyph& a = font().glyph(U'W', false);
    const Glyph& b = font().glyph(U'W', true);
    EXPECT_GT(a.size.x, 10.0f);
    EXPECT_NE(a.uvMin, b.uvMin);
    EXPECT_GT(b.advance, a.advance);
    EXPECT_EQ(&font().glyph(U'\u4E2D', false), &font().glyph(U'?', false));  // not baked: shown as '?'
}

TEST(FontAtlas, MissingFontIsAnErrorNotACrash) {
    LogCapture log;
    FontAtlas a;
    EXPECT_FALSE(a.load("/no/such/font.ttf"));
    EXPECT_EQ(log.count(LogLevel::Error), 1);
}

// A build that ships the regular face alone still draws bold text, in the regular face, and
// says so in the log.
TEST(FontAtlas, WithoutTheBoldFaceBoldTextIsRegularAndLogged) {
    // A folder holding the regular face alone, so no bold file lies beside it.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "ringhop-regular-only";
    std::filesystem::create_directories(folder);
    const std::filesystem::path regular = folder / "DejaVuSans.ttf";
    std::filesystem::copy_file(RINGHOP_TEST_FONT, regular, std::filesystem::copy_options::overwrite_existing);
    LogCapture log;
    FontAtlas a;
    EXPECT_TRUE(a.load(regular.string()));
    // Removed before the glyphs are read: once loaded, the atlas no longer needs the file.
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(log.contains("no bold face")) << "the fallback is logged";
    EXPECT_EQ(log.count(LogLevel::Error), 0);
    EXPECT_FLOAT_EQ(a.glyph(U'W', true).advance, a.glyph(U'W', false).advance);
}

TEST(TextLayout, DecodesUtf8AndReplacesBrokenBytes) {
    // The byte strings are split because a hex escape takes in every hex digit after it, so \xFF
    // followed directly by b would be read as one escape. A byte that fits no sequence becomes one
    // U+FFFD and decoding resumes at the next, so a three-byte character cut to two gives two.
    const struct {
        std::string in;
        std::u32string out;
    } table[] = {{"Level 5", U"Level 5"},
                 {"\xC3\x97"
                  "3",
                  U"\u00D73"},
                 {"\xE2\x98\x85", U"\u2605"},
                 {"a\xFF"
                  "b",
                  U"a\uFFFDb"},
                 {"\xE2\x98", U"\uFFFD\uFFFD"}};
    for (const auto& row : table) EXPECT_EQ(decodeUtf8(row.in), row.out) << row.in;
}

TEST(TextLayout, WrapsToTheWidthAtSpacesAndKeepsLineBreaks) {
    const std::string text = "Tap to turn the tower and climb";
    const TextBlock one = layoutText(font(), text, 40, false, TextAlign::Left, 0);
    // At 45% of the full width the text needs at least three lines, as 1 / 0.45 is about 2.2. A
    // width of 0, as above, means no wrapping.
    const TextBlock wrapped = layoutText(font(), text, 40, false, TextAlign::Left, one.size.x * 0.45f);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GE(wrapped.lines, 3);
    EXPECT_LE(wrapped.size.x, one.size.x * 0.45f);
    for (const PlacedGlyph& g : wrapped.glyphs) EXPECT_LE(g.max.x, one.size.x * 0.45f + 1.0f);
    EXPECT_EQ(layoutText(font(), "one\ntwo\n\nfour", 40, false, TextAlign::Left, 0).lines, 4);
    // A word wider than the limit is neither split nor dropped and overflows on one line.
    EXPECT_EQ(layoutText(font(), "Unbreakablewordthatislong", 40, false, TextAlign::Left, 50).lines, 1);
}

TEST(TextLayout, AlignsEachLineInTheBox) {
    const float box = 600;
    const auto leftEdge = [&](TextAlign align) {
        return layoutText(font(), "Coins", 50, true, align, box, box).glyphs.front().min.x;
    };
    const auto rightEdge = [&](TextAlign align) {
        return layoutText(font(), "Coins", 50, true, align, box, box).glyphs.back().max.x;
    };
    EXPECT_LT(leftEdge(TextAlign::Left), 10.0f);
    EXPECT_GT(rightEdge(TextAlign::Right), box - 10.0f);
    // Centred text leaves equal margins, give or take the blank space around the outer glyphs.
    EXPECT_NEAR(leftEdge(TextAlign::Center), box - rightEdge(TextAlign::Center), 8.0f);
}

TEST(TextLayout, SizeScalesTheWholeBlock) {
    const TextBlock small = layoutText(font(), "1,250", 30, true, TextAlign::Left, 0);
    const TextBlock big = layoutText(font(), "1,250", 90, true, TextAlign::Left, 0);
    EXPECT_NEAR(big.size.x, small.size.x * 3, 1.0f);
    EXPECT_NEAR(big.size.y, small.size.y * 3, 1.0f);
}

}  // namespace
}  // namespace engine::render
