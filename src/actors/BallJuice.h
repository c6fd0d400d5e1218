#pragma once

#include <glm/glm.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class Ball;
class ActiveRun;
namespace engine {
class AudioSource;
class WorldStretch;
}  // namespace engine

// What a landing feels like, on the player's ball: the ball squashes as it lands and stretches as
// it flies; each climb in a row plays a note a step higher than the last, back to the first note
// after a landing that climbs nothing; the score and the coin counter pop when they grow; a hard
// fall onto the safety floor shakes the camera with a low thud; a stair that strikes the ball
// from below flashes while a knock sounds and the ball squashes, so the player sees why it fell.
// None of it changes the run.
class BallJuice : public engine::Component {
public:
    // The notes of a streak, in semitones above the first: a major scale over two octaves.
    static constexpr int kSteps[] = {0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21, 23, 24};
    static constexpr float kHardFall = 9.0f;  // units a second downward; a thud from here up

    void onStart() override;
    void update(float dt) override;

    int streak() const { return streak_; }
    // The pitch of the note of the n-th climb in a row (n from 1); the top note holds after the scale.
    static float streakPitch(int n);
    // The ball's world stretch at a time after a landing (squash, then a damped wobble back) and
    // in flight at a speed (a little taller, never more than a tenth).
    static glm::vec3 landingStretch(float sinceLanding);
    static glm::vec3 flightStretch(float speed);
    // A label's scale at a time after it grew.
    static float popScale(float sincePop);
    // How much of the flash colour a knocking stair wears at a time after the knock (0 to 1).
    static float knockFlash(float sinceKnock);
    static constexpr float kKnockFlashLength = 0.4f;
    static constexpr engine::Color kKnockColor = engine::Color::rgb255(255, 82, 64);

private:
    void landed(bool climbed, float impact);
    void knocked(engine::GameObject* stair);
    void flashKnock(float dt);
    void popLabels(float dt);

    engine::Ref<Ball> ball_;
    engine::Ref<ActiveRun> run_;
    engine::Ref<engine::WorldStretch> stretch_;
    engine::Ref<engine::AudioSource> note_, thud_, knock_;
    int lastKnocks_ = 0;
    engine::ObjectRef flashed_;             // the stair that knocked the ball, while it flashes
    engine::Color flashBase_, flashShown_;  // its own colour, and the one the flash last gave it
    float sinceKnock_ = 10.0f;
    float lastSpeed_ = 0.0f;
    int lastClimbs_ = 0, lastScore_ = 0, lastCoins_ = 0;
    int streak_ = 0;
    float sinceLanding_ = 10.0f, sinceScore_ = 10.0f, sinceCoins_ = 10.0f;
};
