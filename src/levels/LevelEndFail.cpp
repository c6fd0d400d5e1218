/*
 * Runs the panel shown after a failed level. Show() either starts a countdown on the continue
 * offer or goes straight to Done(), which leaves just the restart button; update() fills the bar
 * and calls Done() when it is full. start marks a running countdown, and done keeps a finished
 * offer from opening again.
 */
#include "levels/LevelEndFail.h"

#include "levels/LevelManager.h"
#include "levels/VSModeStat.h"
#include "platform/core/Engine.h"
#include "services/AdManager.h"

namespace {

// An empty bar fills in this many seconds.
constexpr float kCountdownSeconds = 3.0f;
// The fill from which the restart button shows beside the offer.
constexpr float kPlainButtonFill = 0.15f;

void setActive(engine::GameObject* obj, bool active) {
    if (obj) obj->setActive(active);
}

}  // namespace

// Only switches objects on, so whatever should stay hidden in a mode must already be inactive.
void ShowModeSwitches(engine::GameObject* vsModeStats, engine::GameObject* vsButton, engine::GameObject* levelsButton) {
    if (LevelManager::type == Multi) {
        setActive(vsModeStats, true);
        setActive(levelsButton, true);
    }
    if (LevelManager::type == Levels) setActive(vsButton, true);
}

bool RewardedAdReady(const engine::Engine& engine) {
    engine::GameObject* holder = engine.findWithTag("AdManager");
    AdManager* ads = holder ? holder->getComponent<AdManager>() : nullptr;
    return ads && ads->IsRewardedReady();
}

void LevelEndFail::onStart() { ShowModeSwitches(VSModeStats.get(), VSButton.get(), LevelsButton.get()); }

void LevelEndFail::Show() {
    const bool vs = LevelManager::type == Multi;
    if (vs && VSModeStats)
        if (auto* stat = VSModeStats->getComponent<VSModeStat>()) stat->Show();
    // The offer needs a rewarded ad that is ready, and a VS run never gets one.
    if (vs || !RewardedAdReady(engine())) {
        Done();
        return;
    }
    if (done) return;
    start = true;
    setActive(restartButton.get(), false);
    setActive(continueButton.get(), true);
}

void LevelEndFail::Done() {
    // Closed for good: the countdown stops where it is.
    start = false;
    done = true;
    setActive(restartButton.get(), true);
    setActive(continueButton.get(), false);
}

void LevelEndFail::update(float dt) {
    if (!start) return;
    engine::Image* bar = continueBar.get();
    // With no bar there is nothing to count on, so the fill is taken as full and the offer closes
    // on this update. From an empty bar, the restart button appears after 0.15 * 3 = 0.45 seconds.
    const float fill = bar ? (bar->fillAmount += dt / kCountdownSeconds) : 1.0f;
    if (fill >= kPlainButtonFill && restartButton && !restartButton->activeSelf()) restartButton->setActive(true);
    if (fill >= 1.0f) Done();
}
