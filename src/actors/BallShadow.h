#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/BlobShadow.h"
#include "platform/core/Ref.h"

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

    // The same answer from the landing surfaces kept in order of height: only those from the
    // point down to the first one under it are looked at, so a tall tower costs no more than a
    // short one. The order is made again when an object's tag changes or a surface changes
    // height; a freed one drops out by itself.
    class Surfaces {
    public:
        std::optional<float> below(const engine::Engine& engine, const glm::vec3& point, float margin);
        // How many times the order was made (for tests and benches).
        long rebuilds() const { return rebuilds_; }

    private:
        struct Entry {
            float low, high;  // the heights the shape reaches
            engine::ObjectRef object;
        };
        void rebuild(const engine::Engine& engine);
        std::vector<Entry> entries_;  // highest top first
        float tallest_ = 0.0f;        // the largest high - low among them
        float tilt_ = 0.0f;           // how much of a sideways margin can turn into height
        std::uint64_t taggings_ = 0;
        std::uint64_t heightChanges_ = 0;
        bool built_ = false;
        long rebuilds_ = 0;
    };
    // The shadow's darkness and radius at a height above the surface.
    static float strengthAt(float height);
    static float radiusAt(float height);

private:
    Surfaces surfaces_;
};
