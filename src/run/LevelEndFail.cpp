#include "run/LevelEndFail.h"

#include "run/EndScreenOffer.h"
#include "levels/LevelManager.h"
#include "levels/VSModeStat.h"
#include "platform/core/Engine.h"

namespace {

// An empty bar fills in this many seconds.
constexpr float kCountdownSeconds = 3.0f;

}  // namespace

void LevelEndFail::onStart() { endscreen::ShowModeSwitches(VSModeStats.get(), VSButton.get(), LevelsButton.get()); }

void LevelEndFail::Show() {
    const bool vs = LevelManager::type == Multi;
    if (vs && VSModeStats)
        if (auto* stat = VSModeStats->getComponent<VSModeStat>()) stat->Show();
    if (vs || !endscreen::RewardedAdReady(engine()) || !endscreen::RunHasCheckpoint(engine())) {
        Done();
        return;
    }
    if (done) return;
    start = true;
    endscreen::OpenOffer(continueButton.get(), restartButton.get());
}

void LevelEndFail::Done() {
    // Closed for good: the countdown stops where it is.
    start = false;
    done = true;
    endscreen::CloseOffer(continueButton.get(), restartButton.get());
}

void LevelEndFail::update(float dt) {
    if (start && endscreen::CountDown(continueBar.get(), restartButton.get(), dt, kCountdownSeconds)) Done();
}
