#pragma once

#include <span>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Collider;

// Contact detection over the colliders of the scene, on Bullet's collision library (no
// dynamics: objects move only as their components place them). After each fixed tick it takes
// the objects' current transforms, finds the touching pairs and gives one enter event for each
// pair that was not touching at the previous tick. Still shapes near the movers stand in
// Bullet's world; each mover asks it what it touches, so only pairs with a mover are looked at.
class CollisionWorld {
public:
    CollisionWorld();
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    void add(Collider& collider);
    void remove(Collider& collider);
    // The same for many at once, in one pass.
    void remove(std::span<Collider* const> colliders);
    // Some object became active in the hierarchy: switched-off shapes are looked at again.
    void objectActivated();

    // Syncs transforms, detects, and calls the contact moments of both objects of each new pair.
    void step();

    int colliderCount() const;
    int touchingPairCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
