#include "actors/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"

namespace {

// The nearest anything comes to the camera is the tower, ten units away: a near plane this far
// out keeps a 16-bit depth buffer exact enough for rings forty units off.
constexpr float kNearPlane = 0.5f;

}  // namespace

void CameraFollow::onStart() {
    if (target) focusY = target->transform.position().y;
    if (auto* camera = gameObject().getComponent<engine::Camera>()) {
        camera->nearPlane = std::max(camera->nearPlane, kNearPlane);
        baseFieldOfView = camera->fieldOfView;
    }
    update(0.0f);
}

void CameraFollow::shake(float strength, float seconds) {
    shakeStrength = strength;
    shakeSeconds = seconds;
    shakeTime = 0.0f;
}

glm::vec3 CameraFollow::shakeOffset(float strength, float seconds, float time) {
    if (!(seconds > 0.0f) || time < 0.0f || time >= seconds) return glm::vec3(0.0f);
    // A few incommensurate wobbles read as a knock, not a vibration; fixed rather than random, so
    // a run's pictures repeat and the game's random numbers are left alone.
    const float fade = (1.0f - time / seconds) * (1.0f - time / seconds);
    const float x = std::sin(time * 71.0f) * 0.6f + std::sin(time * 113.0f + 1.3f) * 0.4f;
    const float y = std::sin(time * 89.0f + 0.7f) * 0.6f + std::sin(time * 131.0f + 2.1f) * 0.4f;
    return strength * fade * glm::vec3(x, y, 0.0f);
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
    shakeTime += dt;
    const glm::vec3 jolt = shakeOffset(shakeStrength, shakeSeconds, shakeTime);
    transform().setPosition(focus + offset + jolt);
    transform().lookAt(focus + jolt * 0.5f);
    if (auto* camera = gameObject().getComponent<engine::Camera>(); camera && baseFieldOfView > 0.0f) {
        const engine::Input& in = engine().input();
        const bool landscape = in.screenWidth > in.screenHeight;
        camera->fieldOfView = landscape ? baseFieldOfView * landscapeZoom : baseFieldOfView;
    }
}
