// The baked glyph atlas is kept in the cache folder and taken from there only while the fonts
// are the same; a damaged or foreign file is baked over.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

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
