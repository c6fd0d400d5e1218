/*
 * Shows a landing on a stair: recolours its mesh, plays its particle effect and starts the parent
 * ring's animation, skipping whichever of these parts is absent.
 */
#include "actors/Stair.h"

#include "platform/core/Animator.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"

void Stair::SetCollided() {
    if (auto* mesh = gameObject().getComponent<engine::MeshRenderer>())
        mesh->material.color = engine::Color::rgb255(63, 166, 92);
    if (particle)
        if (auto* effect = particle->getComponent<engine::ParticleEffect>()) effect->play();
    if (engine::GameObject* ring = gameObject().parent())
        if (auto* animator = ring->getComponent<engine::Animator>()) animator->play("test_jump_stair");
}
