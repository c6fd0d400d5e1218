#pragma once

#include "platform/core/Ref.h"

#include <vector>

namespace engine {
class Engine;
}
class Ball;
class CircleGold;
class ActiveRun;

// What a player sees of a run at one moment: the ball's height and how it moves, and the angles
// of the stairs and coins around it as they are drawn. Angles are world yaws brought into
// (-180, 180]; 0 is the ball's column.
struct RunView {
    double time = 0.0;
    float ballBottom = 0.0f;  // the ball's underside
    float ballSpeed = 0.0f;   // upward, units per second
    bool finalRise = false;   // climbing through the coin spiral after the top ring
    bool hasNext = false;     // a ring above the ball's underside
    float nextHeight = 0.0f;
    float nextYaw = 0.0f;
    bool hasSupport = false;  // the highest ring at or below the ball's underside
    float supportHeight = 0.0f;
    float supportYaw = 0.0f;
    bool hasCoin = false;  // the lowest coin of the spiral still at or above the ball
    float coinHeight = 0.0f;
    float coinYaw = 0.0f;
};

// An angle in degrees brought into (-180, 180].
float signedAngle(float degrees);

// Reads a run's view frame by frame, working out the ball's speed from how it moves.
class RunWatcher {
public:
    RunView look(engine::Engine& e, ActiveRun& run);

private:
    engine::Ref<Ball> ball_;
    std::vector<engine::Ref<CircleGold>> coinRings_;  // the spiral, found once
    float lastBallY_ = 0.0f;
    long lastSteps_ = 0;  // the engine's fixed ticks when the ball was last seen to move
    float velocity_ = 0.0f;
    bool seenBall_ = false;
};

// What a player would do about a view: the turn, in degrees, that would put it right, what the
// turn is for and the height of the ring or coin it is about.
struct Aim {
    enum Target { kNone, kCoin, kClearNext, kOntoStair };
    float turn = 0.0f;
    Target target = kNone;
    float height = 0.0f;
};

// During the final rise, the next coin into the ball's path; while the ball rises into the next
// ring's height, that ring's stair at least `clearance` from the ball's column; otherwise the
// stair the ball will fall onto under it.
Aim aimFor(const RunView& view, float clearance);
