#include "actors/PlayerName.h"

#include "platform/core/Engine.h"

void PlayerName::update(float) {
    if (!camera_) camera_ = engine().mainCamera();  // looked up again only once it is gone
    if (engine::GameObject* cam = camera_.get()) transform().lookAt(cam->transform.position());
}
