#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "platform/core/BlobShadow.h"

namespace engine {
class Engine;
}

// The ball's soft shadow on the stair piece (or the safety floor) below it: darker and smaller
// as the ball comes down, so its height above the next landing can be read at a glance.
class BallShadow : public engine::BlobShadow {
public:
    bool ticks() const override { return true; }
    float ballRadius = 0.3f;

    void update(float dt) override;

    // The top of the highest landing surface under a point (within `margin` of its edge) and
    // not above it; nothing when the point is over a gap.
    static std::optional<float> surfaceBelow(const engine::Engine& engine, const glm::vec3& point, float margin);
    // The shadow's darkness and radius at a height above the surface.
    static float strengthAt(float height);
    static float radiusAt(float height);
};
