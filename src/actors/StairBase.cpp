#include "actors/StairBase.h"

#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"

void StairBase::onStart() {
    const int upper = LevelManager::type == Levels ? 15 : 12;
    if (engine().random().rangeInt(0, upper) != 0) return;
    if (!smallCoin) return;
    smallCoin->setActive(true);
    glm::vec3 p = smallCoin->transform.localPosition();
    p.x = engine().random().rangeFloat(-0.42f, 0.42f);
    smallCoin->transform.setLocalPosition(p);
}

void StairBase::fixedUpdate(float dt) {
    // A still ring leaves the fixed ticks until it is made to turn: a tower of thousands of
    // them would otherwise cost a call each per tick.
    if (rotSpeed == 0.0f) {
        Component::fixedUpdate(dt);
        return;
    }
    transform().rotate({0.0f, rotSpeed * dt, 0.0f});
}

void StairBase::SetRotate() {
    rotSpeed = engine().random().rangeFloat(80.0f, 150.0f);
    engine().resumeFixedTicks(*this);
    auto recolour = [](const engine::ObjectRef& part, engine::Color c) {
        if (part)
            if (auto* mesh = part->getComponent<engine::MeshRenderer>()) mesh->material.color = c;
    };
    recolour(tube, engine::Color::rgb255(255, 202, 100));
    recolour(pipe, engine::Color::rgb255(255, 202, 100));
    recolour(stair, engine::Color::rgb255(255, 157, 0));
}
