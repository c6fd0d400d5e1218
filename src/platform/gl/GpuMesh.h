#pragma once

#include <cstdint>

#include "platform/gl/GlApi.h"

#include "platform/render/Frustum.h"
#include "platform/render/MeshData.h"

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;

// What each drawn copy of a mesh carries: placement, colours and look.
struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};
    glm::vec4 secondary{0.0f};
    glm::vec4 params{0.0f};  // look, motion, motion phase, finish
    glm::mat3 normal{1.0f};  // inverse transpose of the model's 3x3, for lighting
};

// A mesh on the GPU, drawn as many instances at once.
class GpuMesh {
public:
    explicit GpuMesh(const MeshData& data);
    ~GpuMesh();
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // Draws `count` instances read from the bound instance buffer starting at `first`.
    void draw(GLuint instanceBuffer, std::size_t first, std::size_t count) const;
    std::size_t triangles() const { return indexCount_ / 3; }
    // Counts the meshes made, from 1: an order of meshes that is the same in every run, where
    // their addresses are not.
    std::uint64_t serial() const { return serial_; }
    const Bounds& bounds() const { return bounds_; }

private:
    Bounds bounds_;
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
    GLsizei indexCount_ = 0;
    std::uint64_t serial_ = 0;
};

}  // namespace engine::gl
