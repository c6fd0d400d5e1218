/*
 * Joins meshes into one under a placement matrix and sets paint and flex on whole meshes.
 */
#include "platform/render/MeshData.h"

namespace engine::render {

void MeshData::append(const MeshData& other, const glm::mat4& placement) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scaling: halving y turns the
    // direction (1, 1) into (1, 2) before normalising. The placement must be invertible. Paint and
    // flex are carried over unchanged.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
    const bool mirrored = glm::determinant(glm::mat3(placement)) < 0.0f;
    for (Vertex v : other.vertices) {
        v.position = glm::vec3(placement * glm::vec4(v.position, 1.0f));
        v.normal = glm::normalize(normalMatrix * v.normal);
        vertices.push_back(v);
    }
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        // A mirroring placement turns faces inside out unless the winding flips with it.
        indices.push_back(base + other.indices[i]);
        indices.push_back(base + other.indices[mirrored ? i + 2 : i + 1]);
        indices.push_back(base + other.indices[mirrored ? i + 1 : i + 2]);
    }
}

// Overwrites every vertex, so calling it without a flex resets flex to 0.
void MeshData::paint(const glm::vec4& colour, float flex) {
    for (Vertex& v : vertices) {
        v.paint = colour;
        v.flex = flex;
    }
}

}  // namespace engine::render
