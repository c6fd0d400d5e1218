#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

namespace engine {
class Engine;
}  // namespace engine

// What the result screens share: a timed rewarded-ad offer beside a plain button, and the mode
// switches by game type. While the offer counts down its bar fills; the plain button joins it once
// the bar is kPlainButtonFill full, and stays alone when the offer closes, which it does for the
// rest of the scene's life.
class EndScreenOffer : public engine::Component {
public:
    // The fill from which the plain button shows beside the offer.
    static constexpr float kPlainButtonFill = 0.15f;

    engine::ObjectRef VSModeStats;
    engine::ObjectRef VSButton;
    engine::ObjectRef LevelsButton;
    bool start = false;  // the offer is counting down
    bool done = false;   // the offer has closed

    // In VS play the statistics and the way back to the levels, in levelled play the way to VS
    // play; endless play keeps what the scene gives.
    void onStart() override;
    void update(float dt) override;

    // Closes the offer for good: only the plain button shows.
    void Done();

    // Whether the ad manager has a rewarded ad ready; without one, nothing can be offered.
    static bool RewardedAdReady(const engine::Engine& engine);
    // Whether the run has landed where a continue can put the ball back; before any such landing
    // a continue would drop the ball where it fell, and the player would watch an ad for nothing.
    static bool RunHasCheckpoint(const engine::Engine& engine);

protected:
    // seconds: for an empty bar to fill.
    explicit EndScreenOffer(float seconds) : seconds_(seconds) {}

    // The screen's own buttons and bar, named as the screen names them.
    virtual engine::GameObject* offerButton() const = 0;
    virtual engine::Image* offerBar() const = 0;
    virtual engine::GameObject* plainButton() const = 0;

    // Makes the offer, unless it has closed already: its button shows, the plain one waits.
    void Open();
    // The VS statistics, brought up to date when the screen shows.
    void ShowVSStats();

private:
    const float seconds_;
};
