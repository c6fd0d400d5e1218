// Landscape screens: the desktop window (1280 x 720) and a phone held sideways (a 915 x 412 CSS
// pixel page). On the desktop window every text label the player can see is drawn at 12 pixels
// or more; on both, the level progress bar stands beside the centred panels, never under them.

#include <algorithm>
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "platform/render/UiLayout.h"
#include "run/StairCreator.h"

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

bool seenShape(const UiElement& e) {
    return (e.image && e.image->color.a > 0.05f) || seenText(e);
}

UiRect unite(const UiRect& a, const UiRect& b) {
    if (a.empty()) return b;
    const glm::vec2 lo = glm::min(a.min, b.min);
    return {lo, glm::max(a.max(), b.max()) - lo};
}

}  // namespace

class LandscapeTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }
    void until(const std::string& text) {
        for (int i = 0; i < 1200 && !shows(text); ++i) frame();
        ASSERT_TRUE(shows(text)) << text;
    }

    // Checks the labels now drawn on the desktop frame, and the progress bar against everything
    // else drawn on both frames; returns how many labels were checked.
    int checkText(const std::string& screen) {
        int checked = 0;
        for (const UiElement& e : engine::render::collectUi(*engine, kDesktop.frame)) {
            if (!seenText(e)) continue;
            ++checked;
            const float px = e.label->fontSize * e.scale * kDesktop.frame.scale;
            EXPECT_GE(px, kMinTextPx) << kDesktop.name << ", " << screen << ": \"" << e.label->text << "\" ("
                                      << e.object->name << ") is " << px << " px";
        }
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

TEST_F(LandscapeTest, EveryTextIsTwelvePixelsOnTheDesktopAndTheProgressBarStandsBesideThePanels) {
    ASSERT_NO_FATAL_FAILURE(prepare(8, 0, 2000));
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
    EXPECT_GE(checkText("store"), 8);
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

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
    EXPECT_GE(checkText("failure"), 3);
    ASSERT_NO_FATAL_FAILURE(tap("Retry"));
    frames(3);
    run().EndGame(true);
    until("Next");
    EXPECT_GE(checkText("success"), 3);
    EXPECT_GE(bars_, 20) << "the bar was found on the screens that show it";
}
