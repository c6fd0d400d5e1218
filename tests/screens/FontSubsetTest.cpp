// The page ships the UI's fonts cut to the characters of the game's texts (scripts/font-subset).
// Every text of every screen must be inside the cut, where a missing character would draw as
// the atlas's "?"; and what the cut keeps draws as the whole font draws it.

#include <set>
#include <sstream>
#include <string>

#include "ScreenFixture.h"
#include "platform/render/FontAtlas.h"
#include "platform/services/HouseAds.h"
#include "run/StairCreator.h"
#include "screens/StoreItem.h"
#include "support/GameFixture.h"

namespace {

using engine::render::FontAtlas;
using engine::render::Glyph;

const std::string kCutFont = RINGHOP_SUBSET_FONT_DIR "/DejaVuSans.ttf";

// Baked for the test alone: nothing is read from or left in the player's cache.
class UncachedAtlas {
public:
    explicit UncachedAtlas(const std::string& font) : kept_(FontAtlas::cacheDirectory()) {
        FontAtlas::setCacheDirectory("");
        loaded = atlas.load(font);
    }
    ~UncachedAtlas() { FontAtlas::setCacheDirectory(kept_); }
    UncachedAtlas(const UncachedAtlas&) = delete;
    UncachedAtlas& operator=(const UncachedAtlas&) = delete;
    FontAtlas atlas;
    bool loaded = false;

private:
    std::string kept_;
};

bool drawnAsFallback(const FontAtlas& atlas, char32_t c, bool bold) {
    // glyph() hands out the fallback's own entry for a character it has no glyph of.
    return c != U'?' && &atlas.glyph(c, bold) == &atlas.glyph(U'?', bold);
}

std::string hex(char32_t c) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c);
    return out.str();
}

// Every character of the texts has a glyph of its own in both cut faces.
void expectInsideTheCut(const std::set<std::string>& texts) {
    const UncachedAtlas cut(kCutFont);
    ASSERT_TRUE(cut.loaded) << kCutFont << " (built by the target ringhop_subset_fonts)";
    for (const std::string& text : texts)
        for (const char32_t c : engine::render::decodeUtf8(text)) {
            if (c < U' ') continue;  // a line break draws no glyph
            for (const bool bold : {false, true})
                EXPECT_FALSE(drawnAsFallback(cut.atlas, c, bold))
                    << hex(c) << " of \"" << text << "\" is not in the cut " << (bold ? "bold" : "regular") << " font";
        }
}

// Every text the scene holds now, shown or not.
void gather(const engine::Engine& e, std::set<std::string>& texts) {
    for (const auto& o : e.objects())
        if (const auto* label = o->getComponent<engine::TextLabel>()) texts.insert(label->text);
}

}  // namespace

class FontSubsetTest : public ScreenFixture {
protected:
    std::set<std::string> seen;

    void gather() { ::gather(*engine, seen); }
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    void until(const std::string& text) {
        for (int i = 0; i < 1200 && !shows(text); ++i) frame();
        ASSERT_TRUE(shows(text)) << text;
    }
};

TEST_F(FontSubsetTest, EveryTextOfEveryScreenIsInsideTheCutFonts) {
    // Owned, buyable and locked skins side by side, coins with several digits, a high score.
    ASSERT_NO_FATAL_FAILURE(prepare(8, 123, 4567));
    ASSERT_NO_FATAL_FAILURE(start());
    gather();
    for (const char* panel : {"INFO", "CHALLENGES", "SETTINGS"}) {
        ASSERT_NO_FATAL_FAILURE(tap(panel));
        gather();
        engine->input().pressBack();
        frames(2);
    }
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    gather();
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    until("READY TO GO!");
    gather();
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(30);
    gather();
    run().EndGame(false);
    until("Play Levels");
    gather();
    ASSERT_NO_FATAL_FAILURE(tap("Play Levels"));

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(5);
    ASSERT_NO_FATAL_FAILURE(tap("pause"));
    gather();
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    gather();
    ASSERT_NO_FATAL_FAILURE(tap("Retry"));
    frames(3);
    run().EndGame(true);
    until("Next");
    gather();

    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    gather();

    // Far more than one screen's worth: the walk saw the game's screens.
    EXPECT_GE(seen.size(), 60u);
    for (const char* text : {"PLAY", "Retry", "Next", "\u25B6 AD"})
        EXPECT_TRUE(seen.count(text)) << "the walk never saw \"" << text << "\"";

    expectInsideTheCut(seen);
}

// The cards the desktop's house ads draw themselves (the page's ads are the browser's own, but
// the cards are the game's texts all the same).
class HouseCardFontSubsetTest : public GameFixture {};

TEST_F(HouseCardFontSubsetTest, TheAdCardsTextsAreInsideTheCutFonts) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    std::set<std::string> seen;
    while (engine->time() < 2.1) frame();
    ads.showInterstitial();
    while (engine->time() < 4.3) frame();  // its close control is up
    gather(*engine, seen);
    ads.close();
    while (!ads.isRewardedReady()) frame();
    ads.showRewarded();
    frame();
    gather(*engine, seen);
    EXPECT_TRUE(seen.count("\u00d7")) << "the cards' close control";
    expectInsideTheCut(seen);
}

TEST(FontSubset, WhatTheCutKeepsDrawsAsTheWholeFontDrawsIt) {
    const UncachedAtlas whole(RINGHOP_TEST_FONT);
    const UncachedAtlas cut(kCutFont);
    ASSERT_TRUE(whole.loaded);
    ASSERT_TRUE(cut.loaded) << kCutFont;
    EXPECT_FLOAT_EQ(cut.atlas.ascent(), whole.atlas.ascent());
    EXPECT_FLOAT_EQ(cut.atlas.lineHeight(), whole.atlas.lineHeight());
    for (const bool bold : {false, true}) {
        std::u32string kept;
        for (char32_t c = U' '; c < U'\u3000'; ++c)
            if (!drawnAsFallback(cut.atlas, c, bold)) kept.push_back(c);
        // The digits, the letters and the symbols of the labels; nowhere near the whole font.
        EXPECT_GE(kept.size(), 90u);
        EXPECT_LE(kept.size(), 140u);
        for (const char32_t c : U"0123456789%+-:/x?\u00d7\u2605\u25B6")
            if (c) {
                EXPECT_NE(kept.find(c), std::u32string::npos) << hex(c) << (bold ? " bold" : "");
            }
        // Outside the cut, the fallback.
        EXPECT_TRUE(drawnAsFallback(cut.atlas, U'\u00e9', bold));
        EXPECT_FALSE(drawnAsFallback(whole.atlas, U'\u00e9', bold));
        for (const char32_t a : kept) {
            const Glyph& ga = cut.atlas.glyph(a, bold);
            const Glyph& wa = whole.atlas.glyph(a, bold);
            EXPECT_EQ(ga.advance, wa.advance) << hex(a);
            EXPECT_EQ(ga.size, wa.size) << hex(a);
            EXPECT_EQ(ga.offset, wa.offset) << hex(a);
            int differ = 0;
            for (const char32_t b : kept)
                differ += cut.atlas.kerning(ga, cut.atlas.glyph(b, bold), bold) !=
                          whole.atlas.kerning(wa, whole.atlas.glyph(b, bold), bold);
            EXPECT_EQ(differ, 0) << "kerning after " << hex(a) << (bold ? " bold" : "");
        }
    }
}
