#include "actors/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"

void CameraFollow::onStart() {
    if (target) focusY = target->transform.position().y;
    update(0.0f);
}

void CameraFollow::update(float dt) {
    if (!target) return;
    const float ballY = target->transform.position().y;
    // Follow the lower part of the bounce quickly downward (a fall must stay visible) and ease
    // upward.
    const float rate = ballY < focusY - 2.5f ? smoothing * 3.0f : smoothing;
    const float k = dt > 0.0f ? 1.0f - std::exp(-rate * dt) : 1.0f;
    focusY += (ballY - focusY) * std::clamp(k, 0.0f, 1.0f);
    const glm::vec3 focus{0.0f, focusY + lookAhead, 0.0f};
    transform().setPosition(focus + offset);
    transform().lookAt(focus);
}
