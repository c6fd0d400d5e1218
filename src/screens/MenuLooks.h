#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Ui.h"

// The finger of the drag tutorial: slides left and right along its track. On a landscape screen
// wide enough for it the hint moves beside the tower, where the camera, zoomed in, shows the
// stairs the ball lands on low on the screen.
class SlideHint : public engine::Component {
public:
    engine::Ref<engine::RectTransform> finger;
    float reach = 260.0f;  // canvas units either side of the middle
    float period = 1.6f;   // seconds for one slide there and back
    // How far the stairs reach from the tower's axis on a landscape screen, in canvas units.
    float stairReach = 520.0f;

    void onStart() override;
    void update(float dt) override;

    // Where the hint's middle goes across the canvas on a screen that shows `canvasWidth` units,
    // with the hint `hintWidth` wide: the middle of the free side beside the stairs, or 0 (under
    // the tower) when that side cannot hold it.
    static float besideTower(float canvasWidth, float hintWidth, float stairReach);

private:
    float t_ = 0.0f;
    float homeX_ = 0.0f;
};

// A price tapped without the coins for it: the price button shakes a moment and a notice says so.
class ShortOfCoins : public engine::Component {
public:
    engine::Ref<engine::RectTransform> shaken;
    engine::ObjectRef notice;
    static constexpr float kShakeSeconds = 0.4f;
    static constexpr float kNoticeSeconds = 1.6f;

    void Show();
    void update(float dt) override;

private:
    float t_ = -1.0f;  // seconds since it showed; below 0 at rest
    float homeX_ = 0.0f;
};

// A plate behind a text of any colour, white or black, whichever the text reads better on: the
// contrast is then at least 4.5 to 1 for every colour. It shows while the text does.
class NamePlate : public engine::Component {
public:
    engine::Ref<engine::TextLabel> name;
    engine::Ref<engine::Image> plate;

    void onStart() override;

    // WCAG contrast ratio of two opaque colours, 1 to 21.
    static float contrast(const engine::Color& a, const engine::Color& b);
    static engine::Color plateFor(const engine::Color& text);

private:
    void follow();
    // The draw sets the name in a timed routine; this one, started after it, follows it in the
    // same frame, so no frame shows a name on the wrong plate.
    engine::Routine Follow();
};

// Shows the active ball skin: its store picture, and its name as the player reads it.
class ActiveSkinPreview : public engine::Component {
public:
    engine::Ref<engine::Image> picture;
    engine::Ref<engine::TextLabel> name;

    void update(float dt) override;
};
