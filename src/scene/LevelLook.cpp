/*
 * Puts the palette's colours on the camera, the run controller and the tower's base, passing over
 * what is absent. LevelManager is initialised first because the choice reads its level id and game
 * type.
 */
#include "scene/LevelLook.h"

#include <algorithm>

#include "levels/LevelManager.h"
#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "run/StairCreator.h"
#include "scene/LevelPalette.h"

void LevelLook::onStart() {
    LevelManager::Initialize();
    LevelPalette::choose(LevelManager::levelId, LevelManager::type);
    const LevelPalette& palette = LevelPalette::current();
    if (auto* camera = gameObject().getComponent<engine::Camera>()) camera->background = palette.background;
    auto* run = gameObject().getComponent<StairCreator>();
    if (!run) return;
    // Replaces the five default tints the scene builder gave the run controller.
    std::copy(palette.sky.begin(), palette.sky.end(), run->colors.begin());
    if (!run->Cylinder) return;
    if (engine::GameObject* base = run->Cylinder->find("towerBase"))
        if (auto* mesh = base->getComponent<engine::MeshRenderer>()) mesh->material.color = palette.tower;
}
