#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

class Ball;
class CircleGold;
class StairCreator;

// A bot that plays a run the way a finger would: press, drag and release, with the pointer's x in
// pixels, deciding only from what a player sees — the ball's height and the angles of the rings
// and coins around it.
class AutoPlayer : public engine::Component {
public:
    // How far a ring must be turned from the ball's column to let the ball rise past it.
    float clearance = 58.0f;

    void onStart() override;
    void update(float dt) override;

    int presses() const { return presses_; }

private:
    // The turn, in degrees, that the tower should make now; 0 when it is where it should be.
    float wantedTurn(float dt);
    void drag(float turn);

    engine::Ref<StairCreator> creator_;
    engine::Ref<Ball> ball_;
    std::vector<engine::Ref<CircleGold>> coinRings_;  // the spiral, found once
    float lastBallY_ = 0.0f;
    float velocity_ = 0.0f;
    float sinceMove_ = 0.0f;
    bool seenBall_ = false;
    bool holding_ = false;
    float pressX_ = 0.0f;
    float pressYaw_ = 0.0f;
    int presses_ = 0;
};
