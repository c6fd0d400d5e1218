#pragma once

// The ball's bounce as the ball's fixed tick makes it (a loss of `fall` per tick, then a move by
// the speed over the tick), and the heights of the tower that depend on it.

#include "actors/RingLayout.h"
#include "platform/core/Engine.h"

namespace ballflight {

inline constexpr float kFall = 0.5f;  // vertical speed lost per fixed tick
// The same as speed lost per second, as a player comes to feel the ball's arc.
inline constexpr float kGravity = kFall / engine::Engine::fixedDeltaTime;
inline constexpr float kRingSpacing = 2.0f;  // rings stand this far apart
// Where the run controller stands the VS chest, above the top ring.
inline constexpr float kChestAboveTopRing = 1.25f;

// How far one bounce lifts the ball from where it was launched: the sum of its speeds over the
// ticks until it stops rising. 3.0 at 12.5, 3.51 at 13.5.
constexpr float bounceRise(float launchSpeed, float fall = kFall, float dt = engine::Engine::fixedDeltaTime) {
    float rise = 0.0f;
    for (float v = launchSpeed - fall; v > 0.0f; v -= fall) rise += v * dt;
    return rise;
}

// The height of the VS chest's landing platform above the top ring: halfway between the peak of
// a bounce from the ring below (a ring's spacing short of it) and of one from the top ring, so a
// ball rising from the top ring passes it with room to spare and one from below never reaches
// it, at any launch speed.
constexpr float chestPlatformAboveTopRing(float launchSpeed) { return bounceRise(launchSpeed) - kRingSpacing / 2.0f; }

// The gap between the ball's top at the peak of a bounce and the underside of the stair two
// rings above the one it left. While it is positive only the next ring can knock the ball back.
constexpr float ringTwoClearance(float launchSpeed) {
    using namespace ringlayout;
    return 2.0f * kRingSpacing - kStairThickness - (bounceRise(launchSpeed) + 2.0f * kBallRadius);
}

// The gap between the ball's bottom at the peak of a bounce and the top of the next ring's stair.
constexpr float nextRingClearance(float launchSpeed) { return bounceRise(launchSpeed) - kRingSpacing; }

}  // namespace ballflight
