// Landscape screens: the desktop window (1280 x 720) and a phone held sideways (a 915 x 412 CSS
// pixel page). On both every text label the player can see is drawn at 12 pixels or more and
// the level progress bar stands beside the centred panels, never under them; on the phone every
// control is a fingertip wide and clear of its neighbours, as upright.

#include <algorithm>
#include <string>
#include <vector>

#include "FingerTargets.h"
#include "ScreenFixture.h"
#include "platform/render/UiLayout.h"
#include "platform/services/HouseAds.h"
#include "run/StairCreator.h"
#include "support/GameFixture.h"

namespace {

using engine::render::CanvasFrame;
using engine::render::UiElement;
using engine::render::UiRect;

constexpr float kMinTextPx = 12.0f;

struct Landscape {
    const char* name;
    CanvasFrame frame;
};

// Both frames in CSS pixels: the page's pixel ratio scales the canvas and the screen alike.
const Landscape kDesktop{"1280x720", CanvasFrame::forScreen(1280.0f, 720.0f)};
const Landscape kPhoneSideways{"915x412", CanvasFrame::forScreen(915.0f, 412.0f)};

bool seenText(const UiElement& e) {
    return e.label && !e.label->text.empty() && e.label->color.a > 0.05f && !e.visibleRect().empty();
}

bool seenShape(const UiElement& e) { return (e.image && e.image->color.a > 0.05f) || seenText(e); }

UiRect unite(const UiRect& a, const UiRect& b) {
    if (a.empty()) return b;
    const glm::vec2 lo = glm::min(a.min, b.min);
    return {lo, glm::max(a.max(), b.max()) - lo};
}

// Every text now drawn on both frames; returns how many labels the phone shows.
int checkTexts(const engine::Engine& engine, const std::string& screen) {
    int checked = 0;
    for (const Landscape* l : {&kDesktop, &kPhoneSideways}) {
        checked = 0;
        for (const UiElement& e : engine::render::collectUi(engine, l->frame)) {
            if (!seenText(e)) continue;
            ++checked;
            const float px = e.label->fontSize * e.scale * l->frame.scale;
            EXPECT_GE(px, kMinTextPx) << l->name << ", " << screen << ": \"" << e.label->text << "\" ("
                                      << e.object->name << ") is " << px << " px";
        }
    }
    return checked;
}

// The controls on the sideways phone: a fingertip wide, a finger's gap apart.
int checkTargets(const engine::Engine& engine, const std::string& screen) {
    return fingertargets::check(engine, kPhoneSideways.frame, std::string(kPhoneSideways.name) + ", " + screen);
}

}  // namespace

class LandscapeTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    void until(const std::string& text) {
        for (int i = 0; i < 1200 && !shows(text); ++i) frame();
        ASSERT_TRUE(shows(text)) << text;
    }

    // Checks the labels now drawn on both frames, the controls on the phone's, and the progress
    // bar against everything else drawn; returns how many labels the phone shows.
    int checkText(const std::string& screen) {
        const int checked = checkTexts(*engine, screen);
        checkTargets(*engine, screen);
        for (const Landscape* l : {&kDesktop, &kPhoneSideways}) checkBar(*l, screen);
        return checked;
    }

    // The progress bar, its bubbles and level numbers, meets nothing else drawn but a backdrop
    // over the whole screen.
    void checkBar(const Landscape& l, const std::string& screen) {
        const engine::GameObject& progress = object("levelProgress");
        const std::vector<UiElement> ui = engine::render::collectUi(*engine, l.frame);
        UiRect bar;
        for (const UiElement& e : ui)
            if (e.object->isChildOf(progress) && seenShape(e)) bar = unite(bar, e.visibleRect());
        if (bar.empty()) return;  // not shown on this screen
        for (const UiElement& e : ui) {
            if (e.object == &progress || e.object->isChildOf(progress) || !seenShape(e)) continue;
            const UiRect r = e.visibleRect();
            if (r.size.x >= l.frame.extent.x && r.size.y >= l.frame.extent.y) continue;
            EXPECT_TRUE(r.intersect(bar).empty())
                << l.name << ", " << screen << ": " << e.object->name << (e.label ? " \"" + e.label->text + "\"" : "")
                << " meets the progress bar (" << r.min.x << ".." << r.max().x << " against " << bar.min.x << ".."
                << bar.max().x << ")";
        }
        ++bars_;
    }
    int bars_ = 0;
};

TEST_F(LandscapeTest, EveryTextIsTwelvePixelsEveryControlAFingertipAndTheProgressBarStandsBesideThePanels) {
    ASSERT_NO_FATAL_FAILURE(prepare(8, 0, 2000));
    script = [this] { ads->rewardedReady = true; };
    ASSERT_NO_FATAL_FAILURE(start());
    frames(5);
    EXPECT_GE(checkText("menu"), 8);

    for (const char* panel : {"INFO", "CHALLENGES", "SETTINGS"}) {
        ASSERT_NO_FATAL_FAILURE(tap(panel));
        EXPECT_GE(checkText(panel), 2) << panel;
        engine->input().pressBack();
        frames(2);
    }

    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    ASSERT_TRUE(shows("ad goldBall"));
    EXPECT_GE(checkText("store"), 8);
    auto* view = object("BallsView").getComponent<engine::ScrollView>();
    view->scrollTo(view->maxScroll());
    EXPECT_GE(checkText("store, scrolled down"), 8);
    ASSERT_NO_FATAL_FAILURE(tap("TRAILS"));
    EXPECT_GE(checkText("store, trails"), 4);
    ASSERT_NO_FATAL_FAILURE(tap("BALLS"));
    ASSERT_NO_FATAL_FAILURE(tap("FREE BALL (AD)"));
    frames(3);
    ASSERT_TRUE(shows("OK")) << "the reveal of the ball the ad gave";
    EXPECT_GE(checkText("reward reveal"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("OK"));

    ASSERT_NO_FATAL_FAILURE(tap("VS"));
    until("READY TO GO!");
    EXPECT_GE(checkText("VS menu"), 4);
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(5);
    EXPECT_GE(checkText("VS run"), 2);
    run().EndGame(false);
    until("Play Levels");
    EXPECT_GE(checkText("VS failure"), 2);
    ASSERT_NO_FATAL_FAILURE(tap("Play Levels"));

    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(5);
    EXPECT_GE(checkText("run"), 2);
    ASSERT_NO_FATAL_FAILURE(tap("pause"));
    EXPECT_GE(checkText("pause"), 1);
    ASSERT_NO_FATAL_FAILURE(tap("tap to resume"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    ASSERT_TRUE(shows("Continue"));
    EXPECT_GE(checkText("failure"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("Retry"));
    frames(3);
    run().EndGame(true);
    until("Next");
    ASSERT_TRUE(shows("x3 Coins"));
    EXPECT_GE(checkText("success"), 3);

    ASSERT_NO_FATAL_FAILURE(tap("MENU"));
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    run().hasCheckpoint = true;
    run().EndGame(false);
    until("Retry");
    EXPECT_GE(checkText("endless result"), 3);
    EXPECT_GE(bars_, 30) << "the bar was found on the screens that show it";
}

// The cards the desktop's house ads draw themselves, and their banner.
class LandscapeCardTest : public GameFixture {};

TEST_F(LandscapeCardTest, TheAdCardsAndTheBannerAreReadableAndFingertipWide) {
    ASSERT_NO_FATAL_FAILURE(launch());
    auto& ads = dynamic_cast<services::HouseAds&>(services::Locator::ads());
    while (engine->time() < 2.1) frame();
    ads.showInterstitial();
    while (engine->time() < 4.3) frame();  // its close control is up
    EXPECT_GE(checkTexts(*engine, "interstitial"), 4);
    EXPECT_GE(checkTargets(*engine, "interstitial"), 2);
    ads.close();
    while (!ads.isRewardedReady()) frame();
    ads.showRewarded();
    frame();
    EXPECT_GE(checkTexts(*engine, "rewarded"), 4);
    EXPECT_GE(checkTargets(*engine, "rewarded"), 1);
    ads.close();
    while (engine->time() < 8.0) frame();  // the banner has filled
    EXPECT_GE(checkTexts(*engine, "banner"), 3);
}
