/*
 * Asks for a review at two set levels, then opens the coin offer if a rewarded ad is ready and
 * otherwise leaves the plain button alone.
 */
#include "run/LevelEndSuccess.h"

#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewPrompt.h"

void LevelEndSuccess::Show() {
    ShowVSStats();
    if (LevelManager::levelId == 7 || LevelManager::levelId == 30) {
        engine::setActive(reqRat, true);
        services::Locator::reviewPrompt().requestReview();
    }
    if (!RewardedAdReady(engine())) {
        Done();
        return;
    }
    Open();
}
