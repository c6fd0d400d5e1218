/*
 * Sets up one coin ring when Init is called, tolerating an unset coin object or mesh.
 */
#include "actors/CircleGold.h"

#include "platform/core/Log.h"

void CircleGold::Init(bool var, int i_) {
    if (gold) gold->setActive(var);
    i = i_;
    engine::Log::info(std::to_string(i));
    if (!mesh) return;
    if (i % 2 != 0) {
        mesh->material.color = engine::Color::white();
    } else {
        // Even rings darken with the index: 0 is white, 38 gives about 129 of 255.
        const float s = (255.0f - 3.3157895f * static_cast<float>(i)) / 255.0f;
        mesh->material.color = engine::Color{s, s, s, 1.0f};
    }
}
