/*
 * Checks how a screen size becomes a canvas frame, how rectangles are placed inside their parents,
 * and how a pointer position finds and presses a button. Canvas units have their origin at the
 * bottom left with y up, while pointer positions are pixels from the top left with y down, and
 * CanvasFrame converts between them. Most tests build a small scene, collect its elements into a
 * flat list in drawing order, and read rectangles from it or search it for the button under a
 * point. The list is a snapshot, so it is collected again after a change to the scene.
 */
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Ui.h"
#include "platform/render/UiLayout.h"
#include "platform/render/UiPointer.h"

namespace engine::render {
namespace {

// Test names may hold only letters, digits and underscores, so "on its icon" becomes
// "on_its_icon". Two descriptions that differ only in punctuation would clash. The cast is needed
// because isalnum is undefined for negative char values.
std::string caseName(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// A screen size in pixels with the expected pixels per canvas unit and the expected canvas size in
// units.
struct FitCase {
    float width, height;
    float scale;
    glm::vec2 extent;
};

class CanvasFit : public testing::TestWithParam<FitCase> {};

// The scale is the smaller of width / 1080 and height / 1920, and the extent is the screen divided
// by it. For 540 x 1200 the factors are 0.5 and 0.625, so 0.5 wins and the canvas is 1080 x 2400:
// the spare room extends the canvas instead of leaving bars.
TEST_P(CanvasFit, ScalesByTheSmallerFactorAndReachesTheEdges) {
    const FitCase& c = GetParam();
    const CanvasFrame f = CanvasFrame::fit(c.width, c.height);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_NEAR(f.extent.x, c.extent.x, 1e-3f);
    EXPECT_NEAR(f.extent.y, c.extent.y, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasFit,
                         testing::Values(FitCase{540, 960, 0.5f, {1080, 1920}},  // the reference shape
                                         FitCase{1080, 1920, 1.0f, {1080, 1920}},
                                         FitCase{1080, 1080, 0.5625f, {1920, 1920}},  // square: wider canvas
                                         FitCase{540, 1200, 0.5f, {1080, 2400}},      // tall phone: taller canvas
                                         FitCase{1920, 1080, 0.5625f, {3413.333f, 1920}}),
                         [](const testing::TestParamInfo<FitCase>& info) {
                             // The size is the test's name, so two rows with the same size would
                             // clash.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST(CanvasFrame, ALandscapeScreenFitsTheReferenceTurnedSidewaysAndPortraitIsTheReferenceFit) {
    struct Case {
        float width, height;
        float scale;
        bool wide;
    };
    // The sideways reference is the portrait one with its sides swapped, 1920 x 1080.
    const float across = CanvasFrame::kLandscapeWidth, tall = CanvasFrame::kLandscapeHeight;
    EXPECT_EQ(across, kCanvasHeight);
    EXPECT_EQ(tall, kCanvasWidth);
    // Landscape starts as soon as the width exceeds the height: 1080 x 1080 is still portrait,
    // 1081 x 1080 is wide. The smaller factor wins here too: 915 x 412 gives 0.477 across and
    // 0.381 down, so the height decides. 1919, 1920 and 1921 x 1080 straddle the point where the
    // deciding side changes.
    const Case cases[] = {
        {540, 960, 0.5f, false},           {1080, 1920, 1.0f, false},     {1080, 1080, 0.5625f, false},
        {1081, 1080, 1081 / across, true}, {1280, 720, 720 / tall, true}, {1920, 1080, 1.0f, true},
        {915, 412, 412 / tall, true},      {4000, 400, 400 / tall, true}, {1600, 100, 100 / tall, true},
        {1100, 1099, 1100 / across, true}, {1921, 1080, 1.0f, true},      {1919, 1080, 1919 / across, true}};
    for (const Case& c : cases) {
        const CanvasFrame f = CanvasFrame::forScreen(c.width, c.height);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(f.wide, c.wide) << c.width << "x" << c.height;
        // Extent times scale gives the screen back, so the canvas covers it exactly in both
        // directions.
        EXPECT_NEAR(f.extent.x * f.scale, c.width, 1e-2f);
        EXPECT_NEAR(f.extent.y * f.scale, c.height, 1e-2f);
        if (c.width <= c.height) {
            EXPECT_FLOAT_EQ(f.scale, CanvasFrame::fit(c.width, c.height).scale);
            EXPECT_GE(f.extent.x, kCanvasWidth - 1e-2f);
            EXPECT_GE(f.extent.y, kCanvasHeight - 1e-2f);
        } else {
            // However wide or flat, the whole sideways reference is on the screen.
            EXPECT_GE(f.extent.x, across - 1e-2f);
            EXPECT_GE(f.extent.y, tall - 1e-2f);
        }
    }
    // A phone shows the canvas at one size whichever way it is held.
    EXPECT_FLOAT_EQ(CanvasFrame::forScreen(915, 412).scale, CanvasFrame::forScreen(412, 915).scale);
    EXPECT_FALSE(CanvasFrame::fit(1920, 1080).wide) << "the plain fit keeps the portrait arrangement";
}

TEST(CanvasFrame, ScreenAndCanvasPointsMapBothWays) {
    const CanvasFrame f = CanvasFrame::fit(540, 960);
    // At scale 0.5 a pixel is two canvas units and y is flipped: pixel y 960 is canvas y 0, and
    // pixel y 0 is canvas y 1920.
    EXPECT_EQ(f.toCanvas({0, 960}), glm::vec2(0, 0));       // bottom-left corner
    EXPECT_EQ(f.toCanvas({270, 0}), glm::vec2(540, 1920));  // top middle
    // The result is left, top, width and height in pixels. The rectangle's upper edge is at canvas
    // y 200 + 400 = 600, which is 300 pixels up from the bottom, so its top is at 960 - 300.
    const glm::vec4 r = f.toScreen({{100, 200}, {300, 400}});
    EXPECT_EQ(r, glm::vec4(50, 960 - 300, 150, 200));
}

struct PlaceCase {
    glm::vec2 anchor, pivot, position, size;
    glm::vec2 expectedMin;
};

class RectPlacement : public testing::TestWithParam<PlaceCase> {};

// The lower left corner is the parent's corner plus anchor times parent size, plus the offset,
// minus pivot times own size. In the last row x is 100 + 500 + 0 - 320 = 280 and y is 200 + 1600 -
// 150 - 22 = 1628.
TEST_P(RectPlacement, AnchorPivotAndOffset) {
    const PlaceCase& c = GetParam();
    RectTransform rt;
    rt.anchor = c.anchor;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.position;
    rt.size = c.size;
    const UiRect r = placeRect(rt, {{100, 200}, {1000, 1600}});
    EXPECT_EQ(r.min, c.expectedMin);
    EXPECT_EQ(r.size, c.size);
}

INSTANTIATE_TEST_SUITE_P(Anchors, RectPlacement,
                         testing::Values(PlaceCase{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {500, 950}},
                                         PlaceCase{{0, 0}, {0, 0}, {10, 20}, {200, 100}, {110, 220}},
                                         PlaceCase{{1, 1}, {1, 1}, {-10, -20}, {200, 100}, {890, 1680}},
                                         PlaceCase{{0.5f, 1}, {0.5f, 0.5f}, {0, -150}, {640, 44}, {280, 1628}}),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// A canvas with a panel holding a button (with an icon and a label inside), and an overlay
// image above the right half of the screen.
struct UiScene {
    // Owns the objects that the pointers below refer to. They are valid while the scene lives and
    // the object has not been destroyed.
    Engine engine;
    GameObject* panel;
    GameObject* button;
    Button* buttonComponent;
    GameObject* icon;
    GameObject* overlay;

    // The order of creation is the order in the collected list, and tests index it: 0 panel, 1
    // button, 2 icon, 3 label, 4 overlay. Adding or moving an element here shifts those indices.
    UiScene() {
        GameObject& canvas = engine.createObject("Canvas");
        canvas.addComponent<Canvas>();
        panel = &rect(canvas, {0.5f, 0.5f}, {0, 0}, {800, 800});
        panel->addComponent<Image>();
        button = &rect(*panel, {0.5f, 0.0f}, {0, 150}, {400, 200});
        button->addComponent<Image>();
        buttonComponent = &button->addComponent<Button>();
        icon = &rect(*button, {0.0f, 0.5f}, {50, 0}, {80, 80});
        icon->addComponent<Image>();
        rect(*button, {0.5f, 0.5f}, {0, 0}, {300, 100}).addComponent<TextLabel>("Play");
        // Covers x 880 to 1080 over the full height and comes last, so it lies on top. It stays
        // clear of the button, which ends at x 740.
        overlay = &rect(canvas, {1.0f, 0.5f}, {-100, 0}, {200, 1920});
        overlay->addComponent<Image>();
    }

    // The pivot keeps its default, the middle, so `position` places the centre of the rectangle
    // relative to the anchor point.
    GameObject& rect(GameObject& parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        GameObject& o = engine.createObject("Rect", &parent);
        auto& rt = o.addComponent<RectTransform>();
        rt.anchor = anchor;
        rt.anchoredPosition = position;
        rt.size = size;
        return o;
    }
};

TEST(UiLayout, NestedRectanglesFollowTheirParents) {
    UiScene s;
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    // Stops the test when the count is wrong, before the fixed indices below are read.
    ASSERT_EQ(ui.size(), 5u);
    // The centre of the 1080 x 1920 canvas is (540, 960), and half of the 800 x 800 panel is taken
    // off each coordinate.
    EXPECT_EQ(ui[0].rect.min, glm::vec2(140, 560));            // the panel, centred
    EXPECT_EQ(ui[1].rect.min, glm::vec2(340, 560 + 50));       // the button, 150 above the panel's bottom
    EXPECT_EQ(ui[2].rect.min, glm::vec2(340 + 10, 610 + 60));  // the icon, 50 in from the button's left
    EXPECT_EQ(ui[3].label->text, "Play");
    // The icon has no Button of its own and reports the one above it, so a tap on the icon can
    // press the button.
    EXPECT_EQ(ui[2].button, s.buttonComponent);  // things inside the button belong to it
    EXPECT_EQ(ui[4].button, nullptr);
}

TEST(UiLayout, ScaleAppliesAroundThePivotToTheWholeSubtree) {
    UiScene s;
    // The panel halves around its centre (540, 960) and becomes 400 x 400 from (340, 760). Offsets
    // of children shrink as well: the button's 150 becomes 75, so its centre is at y 835 and its
    // bottom, with a height of 100, at 785.
    s.panel->transform.setLocalScale({0.5f, 0.5f, 1.0f});
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    EXPECT_EQ(ui[0].rect.min, glm::vec2(340, 760));
    EXPECT_EQ(ui[0].rect.size, glm::vec2(400, 400));
    EXPECT_EQ(ui[1].rect.min, glm::vec2(440, 760 + 25));
    EXPECT_FLOAT_EQ(ui[3].scale, 0.5f);  // text shrinks with it
}

TEST(UiLayout, AWholeScreenPanelShowsWholeOnALandscapeScreenWhileTheHudKeepsItsSize) {
    UiScene s;
    GameObject& canvas = *s.panel->parent();
    // A rectangle of exactly the portrait reference size counts as a whole-screen panel. On a wide
    // frame it is scaled by 1080 / 1920 = 0.5625, so its height of 1920 fits into 1080.
    GameObject& screen = s.rect(canvas, {0.5f, 0.5f}, {0, 0}, {kCanvasWidth, kCanvasHeight});
    GameObject& top = s.rect(screen, {0.5f, 1.0f}, {0, -40}, {190, 90});
    top.getComponent<RectTransform>()->pivot = {0.5f, 1.0f};
    top.addComponent<Image>();
    // Hangs directly on the canvas, outside the whole-screen panel, so it must keep its full scale
    // on both kinds of screen.
    GameObject& corner = s.rect(canvas, {1.0f, 1.0f}, {-40, -40}, {300, 90});
    corner.getComponent<RectTransform>()->pivot = {1.0f, 1.0f};
    corner.addComponent<Image>();
    struct Case {
        float width, height;
        float panelScale;  // the whole-screen panel's, against the canvas
    };
    for (const Case& c : {Case{1280, 720, CanvasFrame::kLandscapeHeight / kCanvasHeight}, Case{540, 960, 1.0f},
                          Case{1080, 1080, 1.0f}, Case{915, 412, CanvasFrame::kLandscapeHeight / kCanvasHeight}}) {
        const CanvasFrame frame = CanvasFrame::forScreen(c.width, c.height);
        const std::vector<UiElement> ui = collectUi(s.engine, frame);
        // Dereferences the search result without comparing it to end, so the object must have an
        // element in the list.
        const auto find = [&](const GameObject* o) {
            return *std::find_if(ui.begin(), ui.end(), [&](const UiElement& e) { return e.object == o; });
        };
        const UiElement panelTop = find(&top), hud = find(&corner);
        EXPECT_LE(panelTop.rect.max().y, frame.extent.y + 1e-3f) << c.width;  // on the screen
        EXPECT_NEAR(panelTop.scale, c.panelScale, 1e-4f) << c.width;
        EXPECT_NEAR(hud.scale, 1.0f, 1e-6f) << c.width;
        // The offset of 40 from the top edge stays in unscaled canvas units, whatever the screen.
        EXPECT_NEAR(hud.rect.max().y, frame.extent.y - 40.0f, 1e-3f) << c.width;
    }
}

TEST(UiLayout, OnALandscapeScreenARectangleTakesItsWidePlacementAndUprightItsOwn) {
    UiScene s;
    GameObject& canvas = *s.panel->parent();
    GameObject& screen = s.rect(canvas, {0.5f, 0.5f}, {0, 0}, {kCanvasWidth, kCanvasHeight});
    // A placement lists anchor, pivot, offset, size and scale. This one is centred on the 1920 x
    // 1080 canvas, so the parent spans y 90 to 990.
    screen.getComponent<RectTransform>()->wide =
        RectTransform::Placement{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 900}, 1.0f};
    GameObject& box = s.rect(screen, {0.5f, 0.0f}, {0, 100}, {200, 100});
    box.addComponent<Image>();
    // Sideways: at the left edge, its middle 300 up, twice its size about its pivot.
    box.getComponent<RectTransform>()->wide =
        RectTransform::Placement{{0.0f, 0.5f}, {0.0f, 0.5f}, {20, 300}, {300, 50}, 2.0f};
    GameObject& plain = s.rect(screen, {0.5f, 1.0f}, {0, -40}, {190, 90});
    plain.addComponent<Image>();
    const auto find = [&](const std::vector<UiElement>& ui, const GameObject* o) {
        return *std::find_if(ui.begin(), ui.end(), [&](const UiElement& e) { return e.object == o; });
    };

    const CanvasFrame sideways = CanvasFrame::forScreen(1920, 1080);
    const std::vector<UiElement> wideUi = collectUi(s.engine, sideways);
    const UiElement wideBox = find(wideUi, &box);
    // The anchor is the middle of the parent's left edge, at y 90 + 450. The offset adds 300, and
    // half of the doubled height of 50 comes off again, which gives 790.
    EXPECT_EQ(wideBox.rect.min, glm::vec2(20, 90 + 450 + 300 - 50));
    EXPECT_EQ(wideBox.rect.size, glm::vec2(600, 100));
    EXPECT_FLOAT_EQ(wideBox.scale, 2.0f);
    // Without a wide placement a rectangle keeps its own, in its parent's wide rectangle, unshrunk.
    const UiElement widePlain = find(wideUi, &plain);
    // The parent's top is at y 990. The centre lies 40 below it, and half the height of 90 brings
    // the lower edge to 905.
    EXPECT_EQ(widePlain.rect.min, glm::vec2(960 - 95, 90 + 900 - 40 - 45));
    EXPECT_FLOAT_EQ(widePlain.scale, 1.0f);

    const CanvasFrame upright = CanvasFrame::forScreen(1080, 1920);
    const std::vector<UiElement> ui = collectUi(s.engine, upright);
    const UiElement uprightBox = find(ui, &box);
    // Upright, the parent is the whole 1080 x 1920 canvas and the wide placement is ignored: the
    // centre is at (540, 100), less half of 200 x 100.
    EXPECT_EQ(uprightBox.rect.min, glm::vec2(440, 50));
    EXPECT_EQ(uprightBox.rect.size, glm::vec2(200, 100));
    EXPECT_FLOAT_EQ(uprightBox.scale, 1.0f);
}

TEST(UiLayout, HiddenThingsAreNotLaidOut) {
    UiScene s;
    // Switching off the button takes its icon and label with it, while the overlay goes through
    // its disabled Image. Of five elements the panel remains.
    s.button->setActive(false);
    s.overlay->getComponent<Image>()->enabled = false;
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    ASSERT_EQ(ui.size(), 1u);
    EXPECT_EQ(ui[0].object, s.panel);
}

TEST(UiLayout, ABannersStripAtTheBottomIsLeftFreeByTheOtherCanvases) {
    UiScene s;
    GameObject& hud = s.engine.createObject("Hud");
    hud.addComponent<Canvas>();
    // Its centre is on the edge, so its lower edge lies 30 below the bottom of the free area,
    // which the checks subtract.
    GameObject& badge = s.rect(hud, {0.5f, 0.0f}, {0, 0}, {100, 60});  // sits on the bottom edge
    badge.addComponent<Image>();
    GameObject& bannerRoot = s.engine.createObject("Banner");
    auto& banner = bannerRoot.addComponent<Canvas>();
    banner.order = 10;
    // The centre is at half the strip's height, so its lower edge is at 0. It has to stay there,
    // since the canvas that reserves the strip is not moved by it.
    GameObject& strip = s.rect(bannerRoot, {0.5f, 0.0f}, {0, 84.375f}, {1080, 168.75f});
    strip.addComponent<Image>();
    GameObject& coverRoot = s.engine.createObject("Cover");
    auto& cover = coverRoot.addComponent<Canvas>();
    cover.order = 20;
    cover.wholeScreen = true;
    GameObject& sheet = s.rect(coverRoot, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    sheet.addComponent<Image>();

    // Collects the elements anew on every call, because the reserve changes between cases. An
    // object that is not laid out gives a default rectangle.
    auto rectOf = [&](const GameObject* o) {
        for (const UiElement& e : collectUi(s.engine, CanvasFrame::fit(540, 960)))
            if (e.object == o) return e.rect;
        return UiRect{};
    };
    // The other canvases get the area above the strip. With 168.75 reserved its middle is at
    // (168.75 + 1920) / 2 = 1044.375, and the panel's bottom is 400 lower, at 644.375. A reserve
    // of 3000 is reported as it is, but for layout it stops at the canvas height of 1920, which
    // puts the panel's bottom at 1520.
    struct Case {
        float reserve;
        float badgeBottom;
        float panelBottom;  // the centred panel moves up by half the strip
    };
    for (const Case& c :
         {Case{0.0f, 0.0f, 560.0f}, Case{168.75f, 168.75f, 560.0f + 84.375f}, Case{3000.0f, 1920.0f, 1520.0f}}) {
        SCOPED_TRACE(c.reserve);
        banner.reserveBottom = c.reserve;
        EXPECT_FLOAT_EQ(reservedBottom(s.engine), c.reserve);
        EXPECT_FLOAT_EQ(rectOf(&badge).min.y, c.badgeBottom - 30.0f);
        EXPECT_FLOAT_EQ(rectOf(s.panel).min.y, c.panelBottom);
        // The banner and the whole-screen cover are laid out over the whole screen.
        EXPECT_FLOAT_EQ(rectOf(&strip).min.y, 0.0f);
        EXPECT_FLOAT_EQ(rectOf(&sheet).min.y, 0.0f);
    }
    // A hidden banner reserves nothing.
    bannerRoot.setActive(false);
    EXPECT_FLOAT_EQ(reservedBottom(s.engine), 0.0f);
    EXPECT_FLOAT_EQ(rectOf(&badge).min.y, -30.0f);
}

struct HitCase {
    const char* what;
    glm::vec2 canvasPoint;
    bool reachesButton;
};

class ButtonHit : public testing::TestWithParam<HitCase> {};

// buttonAt may return null or another button for a miss, so the test compares whether the answer
// is this button with what the row expects.
TEST_P(ButtonHit, TopmostThingUnderThePointerDecides) {
    UiScene s;
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    EXPECT_EQ(buttonAt(ui, GetParam().canvasPoint) == s.buttonComponent, GetParam().reachesButton) << GetParam().what;
}

// The button covers x 340 to 740 and y 610 to 810 in canvas units, so x 739 still hits and 741
// misses. The point beside it is on the panel, which has no button and takes the pointer itself.
INSTANTIATE_TEST_SUITE_P(
    Points, ButtonHit,
    testing::Values(HitCase{"on the button", {540, 700}, true}, HitCase{"on its icon", {390, 710}, true},
                    HitCase{"on the panel beside it", {200, 700}, false}, HitCase{"below the panel", {540, 100}, false},
                    HitCase{"on its right edge", {739, 700}, true}, HitCase{"just outside", {341 + 400, 700}, false}),
    [](const testing::TestParamInfo<HitCase>& info) { return caseName(info.param.what); });

TEST(ButtonHit, AnOverlayOnTopTakesThePointer) {
    UiScene s;
    auto& rt = *s.overlay->getComponent<RectTransform>();
    // Moves the overlay to the middle, where it covers x 440 to 640 at full height and so lies
    // over the tested point.
    rt.anchor = {0.5f, 0.5f};
    rt.anchoredPosition = {0, 0};
    const std::vector<UiElement> ui = collectUi(s.engine, CanvasFrame::fit(540, 960));
    EXPECT_EQ(buttonAt(ui, {540, 700}), nullptr);
    s.overlay->getComponent<Image>()->color.a = 0.0f;  // fully clear images let it through
    EXPECT_EQ(buttonAt(collectUi(s.engine, CanvasFrame::fit(540, 960)), {540, 700}), s.buttonComponent);
}

// Pointer positions are screen pixels at 540 x 960: the button spans x 170..370, y 575..675.
struct PressStep {
    // Up carries a position too: the pointer moves there and is released in the same frame.
    enum Kind { Down, Move, Up } kind;
    float x, y;
};

// One gesture, one step per frame, with the number of presses it should cause.
struct PressCase {
    const char* what;
    std::vector<PressStep> steps;
    bool interactable;
    int presses;
};

class ButtonPress : public testing::TestWithParam<PressCase> {};

TEST_P(ButtonPress, PressesOnReleaseInsideWhereItWentDown) {
    // The scene and the pointer are new for each gesture, so pressCount starts without earlier
    // presses.
    UiScene s;
    s.buttonComponent->interactable = GetParam().interactable;
    UiPointer pointer;
    const CanvasFrame frame = CanvasFrame::fit(540, 960);
    bool heldSeen = false;
    for (const PressStep& step : GetParam().steps) {
        Input& input = s.engine.input();
        if (step.kind == PressStep::Down) input.press(step.x, step.y);
        if (step.kind == PressStep::Move) input.moveTo(step.x, step.y);
        if (step.kind == PressStep::Up) {
            input.moveTo(step.x, step.y);
            input.release();
        }
        // The held button passed to collectUi is the one known from the previous frame, because
        // the argument is read before update runs. The pointer then works on the layout as it was
        // with that button held.
        pointer.update(input, frame, collectUi(s.engine, frame, pointer.heldButton()));
        // Collected over the whole gesture, since by the end the pointer has let go and heldButton
        // is null again.
        heldSeen = heldSeen || pointer.heldButton() == s.button;
        // Closes the frame after the pointer has read it, so the next step's input is seen as a
        // new frame.
        input.endFrame();
    }
    EXPECT_EQ(s.buttonComponent->pressCount, GetParam().presses) << GetParam().what;
    EXPECT_EQ(pointer.heldButton(), nullptr);
    if (GetParam().presses > 0) {
        EXPECT_TRUE(heldSeen) << "pressed look while held";
    }
}

// Pixel (270, 620) is canvas point (540, 680), inside the button. Pixel y 300 is canvas y 1320,
// above the button but still on the panel. A press needs both ends of the gesture on the button,
// so sliding off and sliding on both count zero, while moving about inside it still counts one.
INSTANTIATE_TEST_SUITE_P(
    Gestures, ButtonPress,
    testing::Values(PressCase{"tap", {{PressStep::Down, 270, 620}, {PressStep::Up, 270, 620}}, true, 1},
                    PressCase{"hold then release inside",
                              {{PressStep::Down, 200, 600}, {PressStep::Move, 350, 650}, {PressStep::Up, 350, 650}},
                              true,
                              1},
                    PressCase{"slide off before release",
                              {{PressStep::Down, 270, 620}, {PressStep::Move, 270, 300}, {PressStep::Up, 270, 300}},
                              true,
                              0},
                    PressCase{"slide on from outside",
                              {{PressStep::Down, 270, 300}, {PressStep::Move, 270, 620}, {PressStep::Up, 270, 620}},
                              true,
                              0},
                    PressCase{"not interactable", {{PressStep::Down, 270, 620}, {PressStep::Up, 270, 620}}, false, 0}),
    [](const testing::TestParamInfo<PressCase>& info) { return caseName(info.param.what); });

TEST(ButtonPress, AButtonDestroyedWhileHeldIsNotPressed) {
    UiScene s;
    UiPointer pointer;
    const CanvasFrame frame = CanvasFrame::fit(540, 960);
    Input& input = s.engine.input();
    input.press(270, 620);
    // The pointer now holds the button and remembers it into the next frame.
    pointer.update(input, frame, collectUi(s.engine, frame));
    input.endFrame();
    s.engine.destroy(*s.button);
    // Runs a frame between destroying the button and the release, so the pointer meets a list in
    // which the held button no longer appears.
    s.engine.step(0.02f);
    input.release();
    // Null means that the release pressed nothing, neither the destroyed button nor the panel that
    // is now under the pointer.
    EXPECT_EQ(pointer.update(input, frame, collectUi(s.engine, frame)), nullptr);
}

}  // namespace
}  // namespace engine::render
