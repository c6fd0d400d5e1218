// The UI's answer to the pointer as the engine runs it every frame: presses made by a backend
// before the frame and by a bot during it both reach the button; taps found by their text.
#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/render/UiInput.h"

namespace engine::render {
namespace {

GameObject& canvas(Engine& e) {
    GameObject& c = e.createObject("Canvas");
    c.addComponent<Canvas>();
    return c;
}

// A 200 x 100 button centred on the 1080 x 1920 canvas, with a text label inside.
Button& button(Engine& e, GameObject& parent, const char* text, int& presses, glm::vec2 at = {0, 0}) {
    GameObject& b = e.createObject(text, &parent);
    auto& rt = b.addComponent<RectTransform>();
    rt.anchoredPosition = at;
    rt.size = {200, 100};
    b.addComponent<Image>();
    auto& button = b.addComponent<Button>();
    button.onClick = [&presses] { ++presses; };
    GameObject& label = e.createObject("label", &b);
    label.addComponent<RectTransform>().size = {200, 100};
    label.addComponent<TextLabel>(text);
    return button;
}

// Presses with the pointer from inside its own per-frame tick, as the autoplay bot does.
class Finger : public Component {
public:
    float x = 540, y = 960;
    int frame = 0;
    void update(float) override {
        Input& in = engine().input();
        if (frame == 0) in.press(x, y);
        if (frame == 1) in.release();
        ++frame;
    }
};

struct UiRun {
    Engine engine;
    UiInput ui;
    UiRun() {
        engine.setUiStep([this] { ui.step(engine); });
    }
};

TEST(UiInput, APressFromTheBackendBeforeTheFrameAndOneFromABotDuringItBothReachTheButton) {
    {
        UiRun r;
        int presses = 0;
        button(r.engine, canvas(r.engine), "Start", presses);
        r.engine.input().press(540, 960);  // pixels from the top-left, on the default 1080 x 1920 screen
        r.engine.step(1.0f / 60);
        EXPECT_EQ(presses, 0);  // a press fires on release
        r.engine.input().release();
        r.engine.step(1.0f / 60);
        EXPECT_EQ(presses, 1);
    }
    {
        UiRun r;
        int presses = 0;
        button(r.engine, canvas(r.engine), "Start", presses);
        r.engine.createObject("bot").addComponent<Finger>();
        for (int i = 0; i < 4; ++i) r.engine.step(1.0f / 60);
        EXPECT_EQ(presses, 1);
    }
}

TEST(UiInput, ATapOutsideTheButtonOrOnAHiddenOnePressesNothing) {
    struct Case {
        const char* name;
        float x, y;
        bool hidden;
        int presses;
    } cases[] = {
        {"centre", 540, 960, false, 1},
        {"right edge inside", 639, 960, false, 1},
        {"just past the right edge", 641, 960, false, 0},
        {"hidden", 540, 960, true, 0},
    };
    for (const Case& c : cases) {
        UiRun r;
        int presses = 0;
        Button& b = button(r.engine, canvas(r.engine), "Start", presses);
        b.gameObject().setActive(!c.hidden);
        r.engine.input().press(c.x, c.y);
        r.engine.input().release();  // a tap inside one frame
        r.engine.step(1.0f / 60);
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

TEST(UiInput, FindsWhatToTapByItsTextOrByTheNameOfAButtonWithoutText) {
    Engine e;
    int presses = 0;
    GameObject& c = canvas(e);
    Button& retry = button(e, c, "Retry", presses, {0, -300});
    button(e, c, "Next", presses, {0, 300});
    button(e, c, "Next", presses, {300, 300});
    GameObject& icon = e.createObject("gear", &c);
    icon.addComponent<RectTransform>().size = {80, 80};
    icon.addComponent<Image>();
    icon.addComponent<Button>().name = "settings";
    GameObject& title = e.createObject("title", &c);
    title.addComponent<RectTransform>().size = {600, 100};
    title.addComponent<TextLabel>("Level 3");

    const std::vector<UiElement> ui = collectUi(e, CanvasFrame::fit(1080, 1920));
    const std::vector<Tappable> found = findTappable(ui, "Retry");
    ASSERT_EQ(found.size(), 1u);  // the button and its label count once
    EXPECT_EQ(found[0].button, &retry);
    EXPECT_EQ(found[0].rect.min, glm::vec2(440, 960 - 300 - 50));
    EXPECT_EQ(findTappable(ui, "Next").size(), 2u);
    EXPECT_EQ(findTappable(ui, "settings").size(), 1u);
    EXPECT_EQ(findTappable(ui, "Level 3").at(0).button, nullptr);
    EXPECT_TRUE(findTappable(ui, "Retr").empty());
    const std::vector<std::string> texts = visibleTexts(ui);
    EXPECT_EQ(texts, (std::vector<std::string>{"Retry", "Next", "Next", "Level 3"}));
}

}  // namespace
}  // namespace engine::render
