#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// Keeps the ball in view as it climbs: the camera eases toward a point above the ball's recent
// landings rather than tracking every bounce, so the picture stays calm.
class CameraFollow : public engine::Component {
public:
    engine::ObjectRef target;
    glm::vec3 offset{0.0f, 4.0f, 10.5f};
    float lookAhead = 1.2f;  // look this far above the ball
    float smoothing = 3.5f;  // per second
    // On a screen wider than tall the view narrows by this much, so the tower stays large in
    // the middle instead of a thin strip between wide margins of sky.
    float landscapeZoom = 0.7f;

    void onStart() override;
    void update(float dt) override;

    // A short jolt of the view, `strength` units at its start, dying away over `seconds`.
    void shake(float strength, float seconds);
    bool shaking() const { return shakeTime < shakeSeconds; }
    // The view's offset from the jolt at a time into it (zero before and after).
    static glm::vec3 shakeOffset(float strength, float seconds, float time);

private:
    float focusY = 0.0f;
    float baseFieldOfView = 0.0f;
    float shakeStrength = 0.0f, shakeSeconds = 0.0f, shakeTime = 0.0f;
};
