#pragma once

namespace engine {
class Engine;
class GameObject;
class Image;
}  // namespace engine

// What the result screens share: the timed rewarded-ad offer beside a plain button, and the
// mode switches by game type.
namespace endscreen {

// The fill from which the plain button shows beside the offer.
inline constexpr float kPlainButtonFill = 0.15f;

// The offer is made: its button shows and the plain one waits for the bar.
void OpenOffer(engine::GameObject* offerButton, engine::GameObject* plainButton);
// The offer is gone for good: only the plain button shows.
void CloseOffer(engine::GameObject* offerButton, engine::GameObject* plainButton);
// One frame of the countdown: the bar fills by dt / seconds, the plain button joins from
// kPlainButtonFill. True once the bar is full (at once without a bar).
bool CountDown(engine::Image* bar, engine::GameObject* plainButton, float dt, float seconds);

// In VS play the statistics and the way back to the levels, in levelled play the way to VS play;
// endless play keeps what the scene gives.
void ShowModeSwitches(engine::GameObject* vsModeStats, engine::GameObject* vsButton, engine::GameObject* levelsButton);

// Whether the ad manager (the object tagged "AdManager") has a rewarded ad ready; without one,
// nothing can be offered.
bool RewardedAdReady(const engine::Engine& engine);

// Whether the run has landed where a continue can put the ball back; before any such landing a
// continue would drop the ball where it fell, and the player would watch an ad for nothing.
bool RunHasCheckpoint(const engine::Engine& engine);

}  // namespace endscreen
