#include "run/LevelEndSuccess.h"

#include "run/EndScreenOffer.h"
#include "levels/LevelManager.h"
#include "levels/VSModeStat.h"
#include "platform/core/Engine.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewPrompt.h"

namespace {

// An empty bar fills in this many seconds.
constexpr float kCountdownSeconds = 10.0f;

}  // namespace

void LevelEndSuccess::onStart() { endscreen::ShowModeSwitches(VSModeStats.get(), VSButton.get(), LevelsButton.get()); }

void LevelEndSuccess::Show() {
    if (VSModeStats)
        if (auto* stat = VSModeStats->getComponent<VSModeStat>()) stat->Show();
    if (LevelManager::levelId == 7 || LevelManager::levelId == 30) {
        if (reqRat) reqRat->setActive(true);
        services::Locator::reviewPrompt().requestReview();
    }
    if (!endscreen::RewardedAdReady(engine())) {
        Done();
        return;
    }
    if (done) return;
    start = true;
    endscreen::OpenOffer(coinButton.get(), nextButton.get());
}

void LevelEndSuccess::Done() {
    // Closed for good: the countdown stops where it is.
    start = false;
    done = true;
    endscreen::CloseOffer(coinButton.get(), nextButton.get());
}

void LevelEndSuccess::update(float dt) {
    if (start && endscreen::CountDown(coinBar.get(), nextButton.get(), dt, kCountdownSeconds)) Done();
}
