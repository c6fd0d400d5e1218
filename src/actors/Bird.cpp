/*
 * Picks a random height and depth once at start, then moves the bird at constant speed.
 */
#include "actors/Bird.h"

#include "platform/core/Engine.h"

void Bird::onStart() {
    const int a = engine().random().rangeInt(3, 30);
    // Depth exceeds height by at least 5: height 3 starts at z 8 or more.
    const int b = engine().random().rangeInt(a + 5, a + 15);
    const glm::vec3 p = transform().position();
    transform().setPosition({p.x, static_cast<float>(a), static_cast<float>(b)});
}

void Bird::fixedUpdate(float dt) { transform().translate({0.0f, 0.0f, -2.4f * dt}); }
