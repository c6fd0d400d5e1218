#include "actors/PlayerName.h"

#include "platform/core/Engine.h"

void PlayerName::update(float) {
    if (engine::GameObject* cam = engine().mainCamera()) transform().lookAt(cam->transform.position());
}
