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
    float lookAhead = 1.2f;     // look this far above the ball
    float smoothing = 3.5f;     // per second

    void onStart() override;
    void update(float dt) override;

private:
    float focusY = 0.0f;
};
