// The baked glyph atlas is kept in the cache folder and taken from there only while the fonts
// are the same; a damaged or foreign file is baked over. Baked as text asks or all at once, the
// glyphs are the same.

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/render/FontAtlas.h"

using engine::render::FontAtlas;
namespace fs = std::filesystem;

namespace {

struct CacheFolder {
    // One folder for each test and process: ctest runs the tests side by side.
    fs::path dir =
        fs::temp_directory_path() /
        ("ringhop-glyph-cache-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
         std::to_string(::getpid()));
    std::string previous = FontAtlas::cacheDirectory();
    CacheFolder() {
        fs::remove_all(dir);
        FontAtlas::setCacheDirectory(dir.string());
    }
    ~CacheFolder() {
        FontAtlas::setCacheDirectory(previous);
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / "glyph-atlas.bin"; }
};

void expectSameAtlas(const FontAtlas& a, const FontAtlas& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    EXPECT_EQ(a.pixels(), b.pixels());
    EXPECT_FLOAT_EQ(a.ascent(), b.ascent());
    EXPECT_FLOAT_EQ(a.lineHeight(), b.lineHeight());
    for (char32_t cp : {U'A', U'g', U'\u20AC', U'?', U' '})
        for (bool bold : {false, true}) {
            const auto &x = a.glyph(cp, bold), &y = b.glyph(cp, bold);
            EXPECT_EQ(x.uvMin, y.uvMin);
            EXPECT_EQ(x.uvMax, y.uvMax);
            EXPECT_EQ(x.offset, y.offset);
            EXPECT_EQ(x.size, y.size);
            EXPECT_FLOAT_EQ(x.advance, y.advance);
            EXPECT_EQ(x.glyphIndex, y.glyphIndex);
        }
    EXPECT_FLOAT_EQ(a.kerning(a.glyph(U'A', false), a.glyph(U'V', false), false),
                    b.kerning(b.glyph(U'A', false), b.glyph(U'V', false), false));
}

}  // namespace

TEST(FontAtlasCache, TheSecondLoadTakesTheSameAtlasFromTheCache) {
    CacheFolder cache;
    FontAtlas baked;
    ASSERT_TRUE(baked.load(RINGHOP_TEST_FONT));
    EXPECT_FALSE(baked.fromCache());
    ASSERT_TRUE(fs::exists(cache.file()));
    FontAtlas cached;
    ASSERT_TRUE(cached.load(RINGHOP_TEST_FONT));
    EXPECT_TRUE(cached.fromCache());
    expectSameAtlas(baked, cached);
}

TEST(FontAtlasCache, ADamagedShortLongOrForeignFileIsBakedOver) {
    CacheFolder cache;
    FontAtlas baked;
    ASSERT_TRUE(baked.load(RINGHOP_TEST_FONT));
    const auto whole = fs::file_size(cache.file());
    std::string bytes(whole, '\0');
    {
        std::ifstream in(cache.file(), std::ios::binary);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const auto write = [&](const std::string& content) {
        std::ofstream out(cache.file(), std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    };
    std::string otherKey = bytes;
    otherKey[8] ^= 1;  // the key of other fonts
    std::string otherTag = bytes;
    otherTag[0] = 'X';
    for (const std::string& damaged :
         {bytes.substr(0, whole - 1), bytes + '\0', bytes.substr(0, 20), std::string(), otherKey, otherTag}) {
        SCOPED_TRACE(damaged.size());
        write(damaged);
        FontAtlas again;
        ASSERT_TRUE(again.load(RINGHOP_TEST_FONT));
        EXPECT_FALSE(again.fromCache());
        expectSameAtlas(baked, again);
        EXPECT_EQ(fs::file_size(cache.file()), whole) << "baked over";
    }
}

TEST(FontAtlasCache, OtherFontsAreBakedForAndNoFolderMeansNoCache) {
    CacheFolder cache;
    FontAtlas both;
    ASSERT_TRUE(both.load(RINGHOP_TEST_FONT));
    // The regular face alone, without its bold one beside it: other fonts, another atlas.
    const fs::path lone = cache.dir / "fonts" / "Lone.ttf";
    fs::create_directories(lone.parent_path());
    fs::copy_file(RINGHOP_TEST_FONT, lone);
    FontAtlas regularOnly;
    ASSERT_TRUE(regularOnly.load(lone.string()));
    EXPECT_FALSE(regularOnly.fromCache());
    FontAtlas regularAgain;
    ASSERT_TRUE(regularAgain.load(lone.string()));
    EXPECT_TRUE(regularAgain.fromCache());
    expectSameAtlas(regularOnly, regularAgain);

    FontAtlas::setCacheDirectory("");
    fs::remove(cache.file());
    FontAtlas uncached;
    ASSERT_TRUE(uncached.load(RINGHOP_TEST_FONT));
    EXPECT_FALSE(uncached.fromCache());
    EXPECT_FALSE(fs::exists(cache.file()));
    expectSameAtlas(both, uncached);
}

// The renderer bakes each glyph when text first asks for it and the rest between frames: what a
// glyph looks like doesn't depend on when it was baked, the rows it went into are handed to the
// texture once, and the cache is written only once the atlas is whole.
TEST(FontAtlasCache, GlyphsBakedAsNeededMatchTheOnesBakedAllAtOnce) {
    CacheFolder cache;
    FontAtlas whole;
    FontAtlas::setCacheDirectory("");
    ASSERT_TRUE(whole.load(RINGHOP_TEST_FONT));
    ASSERT_TRUE(whole.complete());
    FontAtlas::setCacheDirectory(cache.dir.string());

    FontAtlas lazy;
    ASSERT_TRUE(lazy.load(RINGHOP_TEST_FONT, FontAtlas::Baking::AsNeeded));
    EXPECT_FALSE(lazy.complete());
    EXPECT_EQ(lazy.takeChangedRows().second, 0) << "nothing baked before text asks";
    // The glyph's bitmap, row by row, from the atlas's pixels.
    const auto bitmap = [](const FontAtlas& atlas, const engine::render::Glyph& g) {
        std::vector<std::uint8_t> out;
        const int x0 = static_cast<int>(g.uvMin.x * static_cast<float>(atlas.width()) + 0.5f);
        const int y0 = static_cast<int>(g.uvMin.y * static_cast<float>(atlas.height()) + 0.5f);
        for (int y = 0; y < static_cast<int>(g.size.y); ++y)
            for (int x = 0; x < static_cast<int>(g.size.x); ++x)
                out.push_back(atlas.pixels()[static_cast<std::size_t>(y0 + y) * atlas.width() + x0 + x]);
        return out;
    };
    // Asked for out of the list's order, bold before regular.
    const engine::render::Glyph& w = lazy.glyph(U'W', true);
    ASSERT_GT(w.size.x, 0.0f);
    const auto [first, end] = lazy.takeChangedRows();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, static_cast<int>(w.size.y));
    EXPECT_EQ(lazy.takeChangedRows().second, 0) << "handed over once";
    EXPECT_EQ(bitmap(lazy, w), bitmap(whole, whole.glyph(U'W', true)));
    // A codepoint the atlas never holds is drawn as '?', baked for it.
    EXPECT_EQ(lazy.glyph(U'\u4E00', false).glyphIndex, whole.glyph(U'?', false).glyphIndex);
    EXPECT_FALSE(fs::exists(cache.file())) << "a part of an atlas is not kept";

    // One glyph a call at the least, whatever the budget: the list runs out.
    int calls = 0;
    while (!lazy.bakeMore(std::chrono::microseconds(0))) ++calls;
    EXPECT_GT(calls, 100);
    EXPECT_TRUE(lazy.complete());
    ASSERT_TRUE(fs::exists(cache.file()));
    for (char32_t cp : {U'A', U'g', U'\u20AC', U'?', U'W', U'\u2605'})
        for (bool bold : {false, true}) {
            const auto &x = lazy.glyph(cp, bold), &y = whole.glyph(cp, bold);
            EXPECT_EQ(x.size, y.size);
            EXPECT_EQ(x.offset, y.offset);
            EXPECT_FLOAT_EQ(x.advance, y.advance);
            EXPECT_EQ(bitmap(lazy, x), bitmap(whole, y));
        }
    // The cache holds the atlas as the lazy bake laid it out.
    FontAtlas cached;
    ASSERT_TRUE(cached.load(RINGHOP_TEST_FONT, FontAtlas::Baking::AsNeeded));
    EXPECT_TRUE(cached.fromCache());
    EXPECT_TRUE(cached.complete());
    expectSameAtlas(cached, lazy);
}
