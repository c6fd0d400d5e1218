#include "run/EndScreenOffer.h"

#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "run/StairCreator.h"
#include "ads/AdManager.h"

namespace endscreen {
namespace {

void setActive(engine::GameObject* obj, bool active) {
    if (obj) obj->setActive(active);
}

}  // namespace

void OpenOffer(engine::GameObject* offerButton, engine::GameObject* plainButton) {
    setActive(plainButton, false);
    setActive(offerButton, true);
}

void CloseOffer(engine::GameObject* offerButton, engine::GameObject* plainButton) {
    setActive(plainButton, true);
    setActive(offerButton, false);
}

bool CountDown(engine::Image* bar, engine::GameObject* plainButton, float dt, float seconds) {
    const float fill = bar ? (bar->fillAmount += dt / seconds) : 1.0f;
    if (fill >= kPlainButtonFill && plainButton && !plainButton->activeSelf()) plainButton->setActive(true);
    return fill >= 1.0f;
}

void ShowModeSwitches(engine::GameObject* vsModeStats, engine::GameObject* vsButton, engine::GameObject* levelsButton) {
    if (LevelManager::type == Multi) {
        setActive(vsModeStats, true);
        setActive(levelsButton, true);
    }
    if (LevelManager::type == Levels) setActive(vsButton, true);
}

bool RewardedAdReady(const engine::Engine& engine) {
    AdManager* ads = AdManager::Find(engine);
    return ads && ads->IsRewardedReady();
}

bool RunHasCheckpoint(const engine::Engine& engine) {
    const StairCreator* run = StairCreator::Find(engine);
    return run && run->hasCheckpoint;
}

}  // namespace endscreen
