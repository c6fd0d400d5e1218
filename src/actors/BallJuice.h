#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class Ball;
class StairCreator;
namespace engine {
class AudioSource;
class WorldStretch;
}  // namespace engine

// What a landing feels like, on the player's ball: the ball squashes as it lands and stretches as
// it flies; each climb in a row plays a note a step higher than the last, back to the first note
// after a landing that climbs nothing; the score and the coin counter pop when they grow; a hard
// fall onto the safety floor shakes the camera with a low thud. None of it changes the run.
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

private:
    void landed(bool climbed, float impact);
    void popLabels(float dt);

    engine::Ref<Ball> ball_;
    engine::Ref<StairCreator> run_;
    engine::Ref<engine::WorldStretch> stretch_;
    engine::Ref<engine::AudioSource> note_, thud_;
    float lastSpeed_ = 0.0f;
    int lastClimbs_ = 0, lastScore_ = 0, lastCoins_ = 0;
    int streak_ = 0;
    float sinceLanding_ = 10.0f, sinceScore_ = 10.0f, sinceCoins_ = 10.0f;
};
