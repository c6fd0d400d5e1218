#pragma once

#include <deque>
#include <random>

#include "actors/RunView.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;

// A player with a person's limits, driving the same pointer as a finger: it sees what the screen
// shows, acts on what it saw a reaction time earlier, aims with an error and drags no faster
// than a thumb. The perfect bot (AutoPlayer) proves that the rules can be played; this one tells
// whether people can play them.
class HumanPlayer : public engine::Component {
public:
    // Seconds between seeing something and acting on it, drawn afresh for each decision; people
    // take 0.2 s at best to react to what they see, 0.35 s on an ordinary try.
    static constexpr float kReactionMin = 0.2f;
    static constexpr float kReactionMax = 0.35f;
    // Spread, in degrees, of where a turn ends around where it was meant to end.
    static constexpr float kAimErrorSigma = 4.0f;
    // The fastest a thumb crosses the screen, in screen widths per second.
    static constexpr float kMaxDragSpeed = 1.5f;
    // Seconds with the finger up when it runs out of screen and is put down again further back.
    static constexpr float kRegripSeconds = 0.1f;
    // Between moves a thumb this close to an edge, as a share of the screen's width, is lifted
    // and put down again nearer the middle for the next move.
    static constexpr float kRestMargin = 0.3f;
    // A turn smaller than this, in degrees, is not worth a move: the stair is under the ball.
    static constexpr float kDeadband = 3.0f;
    // How far the next stair must be from the ball's column while it rises past, in degrees.
    static constexpr float kClearance = 30.0f;

    void onStart() override;
    void update(float dt) override;

    int presses() const { return presses_; }
    // How old, in seconds, the view was that the latest move acted on.
    double latestActedAge() const { return actedAge_; }

private:
    // One remembered frame: what was seen and where the finger's drag had got to.
    struct Seen {
        RunView view;
        float drag = 0.0f;  // the finger's travel so far, summed over its presses, in pixels
    };

    const Seen* perceived(double now);
    void newDecision();
    // Whether a move onto the stair would come after the ball has fallen past it.
    bool tooLate(const RunView& view, const Aim& aim, double now) const;
    void moveFinger(float targetDrag, float dt);
    float width() const;

    engine::Ref<ActiveRun> creator_;
    RunWatcher watcher_;
    std::deque<Seen> seen_;
    std::mt19937 rng_;
    double perceivedTime_ = -1.0;
    float reaction_ = kReactionMin;
    float aimError_ = 0.0f;
    // What the current decision is about: which ring (by height) or coin, and what for.
    Aim::Target decisionKind_ = Aim::kNone;
    float decisionHeight_ = 0.0f;
    float targetDrag_ = 0.0f;
    bool moving_ = false;
    bool holding_ = false;
    float pressX_ = 0.0f;
    float dragAtPress_ = 0.0f;  // the summed travel when the finger last went down
    float drag_ = 0.0f;
    float regrip_ = 0.0f;  // seconds left with the finger up before it goes down again
    double actedAge_ = 0.0;
    int presses_ = 0;
};
