// Scroll views: what they clip is neither drawn nor pressable, a drag moves the content and
// glides on after the release, and a press that became a drag presses no button.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/render/UiInput.h"

namespace engine::render {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A 400 x 400 view centred on the 1080 x 1920 canvas (its top edge at canvas y 1160), holding
// content 1000 tall with a 300 x 100 button every 200 units down from its top.
struct ScrollRun {
    Engine engine;
    UiInput ui;
    ScrollView* view = nullptr;
    std::vector<int> presses = std::vector<int>(5, 0);

    ScrollRun() {
        engine.setUiStep([this] { ui.step(engine); });
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<Canvas>();
        GameObject& v = engine.createObject("view", &canvas);
        v.addComponent<RectTransform>().size = {400, 400};
        GameObject& content = engine.createObject("content", &v);
        auto& c = content.addComponent<RectTransform>();
        c.anchor = c.pivot = {0.5f, 1.0f};
        c.size = {400, 1000};
        view = &v.addComponent<ScrollView>();
        view->content = &c;
        for (int i = 0; i < 5; ++i) {
            GameObject& b = engine.createObject("cell" + std::to_string(i), &content);
            auto& r = b.addComponent<RectTransform>();
            r.anchor = r.pivot = {0.5f, 1.0f};
            r.anchoredPosition = {0.0f, -200.0f * static_cast<float>(i) - 20.0f};
            r.size = {300, 100};
            b.addComponent<Image>();
            b.addComponent<Button>().onClick = [this, i] { ++presses[static_cast<std::size_t>(i)]; };
            engine.createObject("label", &b).addComponent<TextLabel>("cell " + std::to_string(i));
        }
    }

    // Canvas y (from the bottom) to the pointer's pixels (from the top), on the default screen.
    void press(float canvasY) { engine.input().press(540.0f, 1920.0f - canvasY); }
    void moveTo(float canvasY) { engine.input().moveTo(540.0f, 1920.0f - canvasY); }
    void frame() { engine.step(kFrame); }
    std::vector<UiElement> layout() { return collectUi(engine, CanvasFrame::fit(1080, 1920)); }
};

TEST(UiScroll, WhatTheViewCutsAwayIsNeitherShownNorPressable) {
    ScrollRun r;
    const std::vector<UiElement> ui = r.layout();
    // Cells 0 and 1 lie inside the view (tops 20 and 220 units below its top, 100 tall); cell 2
    // (tops at 420) lies wholly below it; cells 3 and 4 too.
    EXPECT_EQ(findTappable(ui, "cell 1").size(), 1u);
    for (const char* hidden : {"cell 2", "cell 3", "cell 4"}) EXPECT_TRUE(findTappable(ui, hidden).empty()) << hidden;
    EXPECT_EQ(visibleTexts(ui), (std::vector<std::string>{"cell 0", "cell 1"}));

    // Scrolled by 250, cell 1's top is 30 above the view's top edge: 70 of its 100 show.
    r.view->scrollTo(250.0f);
    const std::vector<UiElement> scrolled = r.layout();
    const std::vector<Tappable> half = findTappable(scrolled, "cell 1");
    ASSERT_EQ(half.size(), 1u);
    EXPECT_FLOAT_EQ(half[0].rect.size.y, 70.0f);
    EXPECT_FLOAT_EQ(half[0].rect.max().y, 1160.0f);
    // The part above the edge doesn't take the pointer; the part below does.
    EXPECT_EQ(buttonAt(scrolled, {540, 1175}), nullptr);
    EXPECT_NE(buttonAt(scrolled, {540, 1150}), nullptr);
}

TEST(UiScroll, ADragMovesTheContentBetweenItsEnds) {
    ScrollRun r;
    EXPECT_FLOAT_EQ(r.view->maxScroll(), 600.0f);
    r.press(1000);
    r.frame();
    r.moveTo(1030);  // past the slop: the drag takes over from here
    r.frame();
    EXPECT_FLOAT_EQ(r.view->scroll(), 0.0f);
    r.moveTo(1330);
    r.frame();
    EXPECT_FLOAT_EQ(r.view->scroll(), 300.0f);
    r.moveTo(2030);  // far past the end
    r.frame();
    EXPECT_FLOAT_EQ(r.view->scroll(), 600.0f);
    r.moveTo(500);  // and far back past the start
    r.frame();
    EXPECT_FLOAT_EQ(r.view->scroll(), 0.0f);
    r.engine.input().release();
    r.frame();
    EXPECT_EQ(r.presses, std::vector<int>(5, 0));
}

// A finger that moves up to the slop still taps; one that moves past it scrolls instead (from
// where the drag took over), and the button it started on isn't pressed even when the finger
// comes up over it again.
TEST(UiScroll, APressIsATapUntilItMovesPastTheSlop) {
    const float past = UiScroll::kDragSlop + 1.0f;
    struct Case {
        float moved;
        int presses;
        float scroll;  // after the finger comes back to where it went down
    } cases[] = {{0.0f, 1, 0.0f}, {UiScroll::kDragSlop, 1, 0.0f}, {past, 0, 0.0f}, {-past, 0, past}};
    for (const Case& c : cases) {
        ScrollRun r;
        const float onCell0 = 1160 - 20 - 50;
        r.press(onCell0);
        r.frame();
        r.moveTo(onCell0 + c.moved);
        r.frame();
        r.moveTo(onCell0);
        r.frame();
        r.engine.input().release();
        r.frame();
        EXPECT_EQ(r.presses[0], c.presses) << c.moved;
        EXPECT_FLOAT_EQ(r.view->scroll(), c.scroll) << c.moved;
    }
}

TEST(UiScroll, AFlungListGlidesSlowsAndStopsAtItsEnd) {
    ScrollRun r;
    r.press(780);
    r.frame();
    for (float y = 820; y <= 980; y += 40) {  // 40 units a frame: 2400 units a second
        r.moveTo(y);
        r.frame();
    }
    r.engine.input().release();
    r.frame();
    const float released = r.view->scroll();
    EXPECT_GT(r.view->velocity, 1000.0f);
    float last = released, lastSpeed = r.view->velocity;
    int frames = 0;
    while (r.view->velocity != 0.0f && frames < 600) {
        r.frame();
        EXPECT_GE(r.view->scroll(), last);
        EXPECT_LE(r.view->velocity, lastSpeed);
        last = r.view->scroll();
        lastSpeed = r.view->velocity;
        ++frames;
    }
    EXPECT_GT(r.view->scroll(), released + 100.0f);
    EXPECT_LE(r.view->scroll(), r.view->maxScroll());
    EXPECT_LT(frames, 600);

    // A hard fling runs into the end and stops dead there.
    ScrollRun hard;
    hard.press(770);
    hard.frame();
    for (float y = 870; y <= 1270; y += 100) {
        hard.moveTo(y);
        hard.frame();
    }
    hard.engine.input().release();
    for (int i = 0; i < 120; ++i) hard.frame();
    EXPECT_FLOAT_EQ(hard.view->scroll(), 600.0f);
    EXPECT_EQ(hard.view->velocity, 0.0f);
}

TEST(UiScroll, APressStopsAGlideAndTheUiScrollsWhileTheGameIsPaused) {
    ScrollRun r;
    r.engine.setTimeScale(0.0f);
    r.press(780);
    r.frame();
    for (float y = 820; y <= 940; y += 40) {
        r.moveTo(y);
        r.frame();
    }
    EXPECT_GT(r.view->scroll(), 0.0f);
    r.engine.input().release();
    r.frame();
    r.frame();
    ASSERT_GT(r.view->velocity, 0.0f);
    r.press(800);
    r.frame();
    const float held = r.view->scroll();
    EXPECT_EQ(r.view->velocity, 0.0f);
    r.frame();
    r.frame();
    EXPECT_FLOAT_EQ(r.view->scroll(), held);
}

}  // namespace
}  // namespace engine::render
