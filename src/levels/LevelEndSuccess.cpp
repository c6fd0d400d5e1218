/*
 * Shows the won-level result, with a ten-second countdown when a rewarded ad is ready. Show
 * refreshes the tally, then either starts the countdown or goes straight to Done. update fills the
 * bar and also ends in Done, whose done flag keeps a later Show from starting the countdown again.
 */
#include "levels/LevelEndSuccess.h"

#include "levels/LevelEndFail.h"
#include "levels/LevelManager.h"
#include "levels/VSModeStat.h"
#include "platform/core/Engine.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewPrompt.h"

namespace {

constexpr float kCountdownSeconds = 10.0f;
constexpr float kPlainButtonFill = 0.15f;

void setActive(engine::GameObject* obj, bool active) {
    if (obj) obj->setActive(active);
}

}  // namespace

void LevelEndSuccess::onStart() { ShowModeSwitches(VSModeStats.get(), VSButton.get(), LevelsButton.get()); }

void LevelEndSuccess::Show() {
    if (VSModeStats)
        if (auto* stat = VSModeStats->getComponent<VSModeStat>()) stat->Show();
    if (LevelManager::levelId == 7 || LevelManager::levelId == 30) {
        setActive(reqRat.get(), true);
        services::Locator::reviewPrompt().requestReview();
    }
    if (!RewardedAdReady(engine())) {
        Done();
        return;
    }
    if (done) return;
    start = true;
    setActive(nextButton.get(), false);
    setActive(coinButton.get(), true);
}

void LevelEndSuccess::Done() {
    // Closed for good: the countdown stops where it is.
    start = false;
    done = true;
    setActive(nextButton.get(), true);
    setActive(coinButton.get(), false);
}

void LevelEndSuccess::update(float dt) {
    if (!start) return;
    engine::Image* bar = coinBar.get();
    // A missing bar counts as full, so the countdown ends on this frame instead of never.
    const float fill = bar ? (bar->fillAmount += dt / kCountdownSeconds) : 1.0f;
    // From an empty bar the button returns after 0.15 * 10 = 1.5 seconds.
    if (fill >= kPlainButtonFill && nextButton && !nextButton->activeSelf()) nextButton->setActive(true);
    if (fill >= 1.0f) Done();
}
