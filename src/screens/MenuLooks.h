#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Ui.h"

class StairCreator;

// The first run's hint: the move, shown with the run's own ball. While the ball rises past a
// stair it has not landed on yet, the finger swipes the way that turns that stair under the
// ball and the words "when the ball is high" light up; once the stair is under it the finger
// holds still with a green tip, and while the ball is low the finger rests. The ball's shadow
// on that stair is the cue that it will land there. With no run to follow (under the menu) the
// finger slides left and right along its track. On a landscape screen wide enough for it the
// hint moves beside the tower, where the camera, zoomed in, shows the stairs the ball lands on
// low on the screen.
class SlideHint : public engine::Component {
public:
    engine::Ref<engine::RectTransform> finger;
    engine::Ref<engine::Image> tip;         // the finger's tip: accent while it swipes, green once lined up
    engine::Ref<engine::TextLabel> timing;  // "when the ball is high": lit while it is
    float reach = 260.0f;                   // canvas units either side of the middle
    float period = 1.6f;                    // seconds for one slide there and back, with no run to follow
    float swipe = 0.6f;                     // seconds for one swipe towards the side, and back to the middle
    // How far the stairs reach from the tower's axis on a landscape screen, as a share of the
    // screen's height (the camera's view is set by its height).
    float stairReach = 0.3023f;
    // Within this many degrees of the ball's column a stair counts as under the ball.
    static constexpr float kLinedUp = 8.0f;

    // What the run shows: whether the ball is above a stair it has not landed on yet (the moment
    // to turn that stair under it), and the turn of the tower, in degrees, that brings it there
    // (the yaw grows as the finger moves left). Nothing when there is no ball or tower.
    struct Cue {
        bool high = false;
        float turn = 0.0f;
    };
    static std::optional<Cue> cueOf(const StairCreator& run);

    void onStart() override;
    void update(float dt) override;

    // Where the hint's middle goes across the canvas on a screen that shows `canvasWidth` units,
    // with the hint `hintWidth` wide: the middle of the free side beside the stairs, or 0 (under
    // the tower) when that side cannot hold it.
    static float besideTower(float canvasWidth, float hintWidth, float stairReach);

    const std::optional<Cue>& cue() const { return cue_; }

private:
    void follow(const Cue& cue, float dt);

    float t_ = 0.0f;
    float homeX_ = 0.0f;
    engine::Ref<StairCreator> run_;
    std::optional<Cue> cue_;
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
