#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/Component.h"
#include "platform/core/Resources.h"

namespace engine {

// Draws a mesh, known to the renderer by name, with the renderer's own material instance:
// changing its colour changes this object only.
class MeshRenderer : public Component {
public:
    bool ticks() const override { return false; }
    MeshRenderer() = default;
    MeshRenderer(std::string meshName, Material mat) : mesh(std::move(meshName)), material(std::move(mat)) {}

    std::string mesh;
    Material material;
    glm::vec3 meshScale{1.0f};   // applied on top of the object's transform
    glm::vec3 meshOffset{0.0f};  // in the object's own frame
};

}  // namespace engine
