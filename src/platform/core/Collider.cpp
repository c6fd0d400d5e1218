/*
 * Attaches colliders with their shape fields filled in, and takes a collider out of the collision
 * world when it is destroyed.
 */
#include "platform/core/Collider.h"

#include "platform/core/Engine.h"

namespace engine {

Collider::~Collider() {
    // The world nulls body when it removes the collider or is itself destroyed, so a collider that
    // outlives it skips the call.
    if (body) gameObject().engine().collisions().remove(*this);
}

Collider& addSphereCollider(GameObject& obj, float radius, bool trigger) {
    Collider& col = obj.addComponent<Collider>();
    col.shape = ShapeType::Sphere;
    col.size = glm::vec3(radius);
    col.isTrigger = trigger;
    return col;
}

Collider& addBoxCollider(GameObject& obj, const glm::vec3& size, const glm::vec3& center, bool trigger) {
    Collider& col = obj.addComponent<Collider>();
    col.shape = ShapeType::Box;
    col.size = size;
    col.center = center;
    col.isTrigger = trigger;
    return col;
}

Collider& addCylinderCollider(GameObject& obj, float radius, float height, const glm::vec3& center, bool trigger) {
    Collider& col = obj.addComponent<Collider>();
    col.shape = ShapeType::Cylinder;
    // Height stays whole here and is halved when the shape is made: 2 becomes a half extent of 1.
    col.size = glm::vec3(radius, height, radius);
    col.center = center;
    col.isTrigger = trigger;
    return col;
}

Collider& addHullCollider(GameObject& obj, std::vector<glm::vec3> points, bool trigger) {
    Collider& col = obj.addComponent<Collider>();
    col.shape = ShapeType::ConvexHull;
    col.points = std::move(points);
    col.isTrigger = trigger;
    return col;
}

}  // namespace engine
