/*
 * Runs a timed offer on a result screen: Open() shows the offer and starts the countdown, update()
 * fills the bar, and Done() leaves the plain button alone. Once done is set, Open() has no effect.
 */
#include "run/EndScreenOffer.h"

#include "ads/AdManager.h"
#include "levels/LevelManager.h"
#include "levels/VSModeStat.h"
#include "platform/core/Engine.h"
#include "run/StairCreator.h"

void EndScreenOffer::onStart() {
    if (LevelManager::type == Multi) {
        engine::setActive(VSModeStats, true);
        engine::setActive(LevelsButton, true);
    }
    if (LevelManager::type == Levels) engine::setActive(VSButton, true);
}

void EndScreenOffer::ShowVSStats() {
    if (VSModeStats)
        if (auto* stat = VSModeStats->getComponent<VSModeStat>()) stat->Show();
}

void EndScreenOffer::Open() {
    if (done) return;
    start = true;
    engine::setActive(plainButton(), false);
    engine::setActive(offerButton(), true);
}

void EndScreenOffer::Done() {
    // Closed for good: the countdown stops where it is.
    start = false;
    done = true;
    engine::setActive(plainButton(), true);
    engine::setActive(offerButton(), false);
}

void EndScreenOffer::update(float dt) {
    if (!start) return;
    engine::Image* bar = offerBar();
    // Each frame adds its share of seconds_: over 3 seconds the plain button appears after 0.45
    // seconds. Without a bar the fill counts as 1, and the offer closes on the first update.
    const float fill = bar ? (bar->fillAmount += dt / seconds_) : 1.0f;
    engine::GameObject* plain = plainButton();
    if (fill >= kPlainButtonFill && plain && !plain->activeSelf()) plain->setActive(true);
    if (fill >= 1.0f) Done();
}

bool EndScreenOffer::RewardedAdReady(const engine::Engine& engine) {
    AdManager* ads = AdManager::Find(engine);
    return ads && ads->IsRewardedReady();
}

bool EndScreenOffer::RunHasCheckpoint(const engine::Engine& engine) {
    const StairCreator* run = StairCreator::Find(engine);
    return run && run->hasCheckpoint;
}
