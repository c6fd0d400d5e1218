#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

enum class ShapeType { Sphere, Box, Cylinder, ConvexHull };

// A contact shape on an object. Solid shapes give contact events, triggers give trigger
// events; a one-way shape is touched only by a body coming down onto it from above, so a
// rising ball passes through a landing platform and lands on it when it falls.
// The shape follows its object's world transform (scale included) after each fixed tick; its
// kind and size are read when it first takes part.
class Collider : public Component {
public:
    bool ticks() const override { return false; }
    ShapeType shape = ShapeType::Sphere;
    glm::vec3 size{1.0f};           // box: full extents; sphere: radius in x; cylinder: radius in x, height in y
    glm::vec3 center{0.0f};         // offset in the object's own frame
    std::vector<glm::vec3> points;  // hull points in the object's own frame
    bool isTrigger = false;
    bool oneWay = false;
    // Contacts are looked for only where a mover takes part (the ball); two still shapes, such
    // as the stair pieces of one tower, never touch each other. Shapes far from every mover, up
    // or down, are left out of the search altogether. Set it with the shape: it is read at the
    // first fixed tick after shapes come or go.
    bool mover = false;
    // A mover's component that moved it in a fixed tick says by how much: the next contact step
    // searches that path for the first solid shape in the way and stops the object there, so a
    // fast body cannot step over a thin one between two ticks. An object placed somewhere (a
    // jump, not a motion) is tested only where it stands. Each step clears it.
    void movedBy(const glm::vec3& delta) { travel += delta; }
    glm::vec3 travel{0.0f};

    ~Collider() override;

    // Set up by the collision world; opaque to the rest of the engine.
    struct Body;
    Body* body = nullptr;
};

// Shape set-up helpers, used while building templates.
Collider& addSphereCollider(GameObject& obj, float radius, bool trigger = false);
Collider& addBoxCollider(GameObject& obj, const glm::vec3& size, const glm::vec3& center = {}, bool trigger = false);
Collider& addCylinderCollider(GameObject& obj, float radius, float height, const glm::vec3& center = {},
                              bool trigger = false);
Collider& addHullCollider(GameObject& obj, std::vector<glm::vec3> points, bool trigger = false);

}  // namespace engine
