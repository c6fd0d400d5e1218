#include "actors/Rotation.h"

#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "run/StairCreator.h"

void Rotation::onStart() {
    screenSize = engine().input().screenWidth;
    if (engine::GameObject* cam = engine().mainCamera()) stairCreator = cam->getComponent<StairCreator>();
    rotSpeed = LocalDBManager::rotSpeed;
}

void Rotation::update(float) {
    if (LocalDBManager::paused || (stairCreator && stairCreator->finish) || !cylinder) return;
    const engine::Input& in = engine().input();
    if (!in.pointerDown && !in.pointerHeld) return;
    const glm::vec3 euler = cylinder->transform.eulerAngles();
    if (in.pointerDown) {
        startAngle = euler.y;
        startPos = in.pointerX;
    }
    if (!in.pointerHeld) return;
    const float yaw = startAngle - (in.pointerX - startPos) / screenSize * rotSpeed;
    cylinder->transform.setEulerAngles({euler.x, yaw, euler.z});
}
