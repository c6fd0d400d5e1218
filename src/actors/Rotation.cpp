#include "actors/Rotation.h"

#include "actors/ActiveRun.h"
#include "data/LocalDBManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Ads.h"
#include "platform/services/Locator.h"

void Rotation::onStart() {
    screenSize = engine().input().screenWidth;
    stairCreator = ActiveRun::Find(engine());
    rotSpeed = LocalDBManager::rotSpeed;
}

void Rotation::update(float) {
    const engine::Input& in = engine().input();
    // A finger on an ad's card turns nothing under it, nor does one still held when the card
    // goes: the next press starts a fresh drag.
    if (services::Locator::ads().isShowingFullScreen()) {
        underCard_ = true;
        tracking_ = false;
        return;
    }
    if (underCard_) {
        if (!in.pointerDown && in.pointerHeld) return;
        underCard_ = false;
    }
    if (LocalDBManager::paused || (stairCreator && stairCreator->finish) || !cylinder) {
        tracking_ = false;
        return;
    }
    if (in.pointerDown) tracking_ = true;
    // A finger lifted in this frame still moved before it lifted: that last stretch counts, but
    // only for a press this drag saw go down (a release over the menu's start control is not one).
    const bool lifting = in.pointerUp && !in.pointerHeld && tracking_;
    if (!in.pointerHeld) tracking_ = false;
    if (!in.pointerHeld && !lifting) return;
    engine::Transform& tower = cylinder->transform;
    // A finger held still over a tower nobody else turned gives the same turn as last frame.
    if (!in.pointerDown && applied_ && in.pointerX == appliedX_ && tower.rotation() == appliedRotation_) return;
    const glm::vec3 euler = tower.eulerAngles();
    if (in.pointerDown) {
        // The drag runs from where the finger went down, which may lie a little before this frame.
        startAngle = euler.y;
        startPos = in.pressX;
    }
    const float yaw = startAngle - (in.pointerX - startPos) / screenSize * rotSpeed;
    tower.setEulerAngles({euler.x, yaw, euler.z});
    applied_ = true;
    appliedX_ = in.pointerX;
    appliedRotation_ = tower.rotation();
}
