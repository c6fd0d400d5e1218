/*
 * Fills the labels once at start, only for the Levels type.
 */
#include "actors/LevelProgressUI.h"

#include "levels/LevelManager.h"

void LevelProgressUI::onStart() {
    if (LevelManager::type != Levels) return;
    // levelId counts from zero: 0 shows 1 and 2.
    if (low) low->text = std::to_string(LevelManager::levelId + 1);
    if (high) high->text = std::to_string(LevelManager::levelId + 2);
}
