#pragma once

// Layout of a ring, shared by the templates, the scene, the run and the bots.
//
// Rings stand 2 apart. A bounce at ballSpeed v lifts the ball by the sum of its speeds over
// the ticks: 3.0 at 12.5 and 3.51 at 13.5. The ball's top thus peaks 2 * kBallRadius + 3.51
// above the ring it left, which must stay below the underside of the ring two above
// (4 - kStairThickness), so that only the next ring can knock the ball back: 0.36 + 3.51 =
// 3.87 against 3.92 here, which is why the remote settings' ballSpeed stops at 13.5. The VS
// chest's platform follows the bounce at the scene's speed (actors/BallFlight.h).
namespace ringlayout {
inline constexpr float kStairRadius = 1.6f;  // stair piece centre from the axis
// Narrow enough that a stair turned kBallClearance from the ball's column lets a rising ball pass,
// so that a person can keep the next stair out of the way by the level's layout alone; wide
// enough that a turn a few degrees off still lands.
inline constexpr float kStairWidth = 1.0f;
inline constexpr float kStairThickness = 0.08f;
inline constexpr float kStairDepth = 1.0f;
inline constexpr float kBallRadius = 0.18f;
// The least turn, in degrees, that takes a stair clear of the ball's column: the ball's side
// touches the piece's edge at sin(angle) = (width / 2 + ball radius) / radius, 25.2 degrees.
inline constexpr float kBallClearance = 25.2f;
// Where the first ring's stair stands at the start of every run, in degrees from the ball: clear
// of the ball's first rise from the safety floor, and a short drag away.
inline constexpr float kFirstRingTurn = 30.0f;
}  // namespace ringlayout
