/*
 * Closes the offer at once in VS play, without a ready ad or without a checkpoint, and otherwise
 * opens it.
 */
#include "run/LevelEndFail.h"

#include "levels/LevelManager.h"
#include "platform/core/Engine.h"

void LevelEndFail::Show() {
    const bool vs = LevelManager::type == Multi;
    if (vs) ShowVSStats();
    if (vs || !RewardedAdReady(engine()) || !RunHasCheckpoint(engine())) {
        Done();
        return;
    }
    Open();
}
