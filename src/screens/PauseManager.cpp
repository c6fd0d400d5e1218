#include "screens/PauseManager.h"

#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Ads.h"
#include "platform/services/Locator.h"
#include "run/StairCreator.h"

PauseManager::~PauseManager() {
    // The pause belongs to this scene; a reload (the menu control on the overlay) ends it.
    if (paused_ && engine_) engine_->setTimeScale(1.0f);
}

void PauseManager::onStart() {
    engine_ = &engine();
    run_ = StairCreator::Find(engine());
    wasFocused_ = engine().input().focused;
    if (overlay) overlay->setActive(false);
}

bool PauseManager::runInPlay() const {
    const StairCreator* run = run_.get();
    return run && !run->finish && !LocalDBManager::paused;
}

void PauseManager::update(float) {
    const bool focused = engine().input().focused;
    if (!focused && wasFocused_ && runInPlay()) Pause();
    wasFocused_ = focused;
    // An ad over the game is the player away too (the interstitial after a retry covers the
    // start of the next run): the run waits for them under the overlay.
    if (services::Locator::ads().isShowingFullScreen() && runInPlay()) Pause();
    if (pauseButton) {
        const bool show = runInPlay();
        if (pauseButton->activeSelf() != show) pauseButton->setActive(show);
    }
}

void PauseManager::Pause() {
    if (paused_ || !runInPlay()) return;
    paused_ = true;
    // Stopped time holds the ball and the opponent; the flag holds the finger's turning too.
    LocalDBManager::paused = true;
    engine().setTimeScale(0.0f);
    if (overlay) overlay->setActive(true);
}

void PauseManager::Resume() {
    if (!paused_) return;
    paused_ = false;
    LocalDBManager::paused = false;
    engine().setTimeScale(1.0f);
    if (overlay) overlay->setActive(false);
}
