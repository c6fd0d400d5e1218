/*
 * Looks the run up through the main camera afresh on every call.
 */
#include "actors/ActiveRun.h"

#include "platform/core/Engine.h"

ActiveRun* ActiveRun::Find(const engine::Engine& engine) {
    engine::GameObject* cam = engine.mainCamera();
    return cam ? cam->getComponent<ActiveRun>() : nullptr;
}
