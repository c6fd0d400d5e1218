#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine::render {

// One vertex of a generated mesh. `paint` is a colour baked into the mesh (trim, poles,
// beaks); its alpha says how much of it replaces the material colour. `flex` is how far the
// vertex swings when the mesh flaps (bird wings).
struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 paint{0.0f};
    float flex = 0.0f;
};

// Triangles with outward faces wound counter-clockwise.
struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;

    std::size_t triangleCount() const { return indices.size() / 3; }
    // Appends another mesh, moved and turned by the matrix and painted.
    void append(const MeshData& other, const glm::mat4& placement = glm::mat4(1.0f));
    void paint(const glm::vec4& colour, float flex = 0.0f);
};

}  // namespace engine::render
