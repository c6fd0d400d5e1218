#pragma once

#include <array>

#include <glm/glm.hpp>

namespace engine::render {

// A sphere that holds a mesh in its own frame.
struct Bounds {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// The sphere around a set of points: centred on their box, reaching the farthest one.
Bounds boundsOf(const glm::vec3* points, std::size_t count, std::size_t stride);

// The space a camera sees, as six planes taken from its view-projection matrix. Used to
// leave out meshes wholly off screen: a tall tower and its coin spiral are mostly out of
// view, and a software rasteriser still transforms every vertex it is given.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProjection);
    // False only when the sphere lies wholly outside one of the planes.
    bool sees(const glm::vec3& centre, float radius) const;
    // The mesh's bounds carried by its model matrix (the largest axis scale for the radius),
    // grown by `slack` mesh units for vertices the shader moves.
    bool sees(const Bounds& bounds, const glm::mat4& model, float slack = 0.0f) const;
    // Spheres of `radius` centred along a line, at origin + t * axis: every t whose sphere the
    // frustum sees lies in [from, to], which is widened by `slack` for rounding and for centres a
    // little off the line. Planes nearly along the line bound nothing here (the per-sphere test
    // still applies). False when no t can be seen.
    bool alongLine(const glm::vec3& origin, const glm::vec3& axis, float radius, float slack, float& from,
                   float& to) const;

private:
    std::array<glm::vec4, 6> planes_;
};

}  // namespace engine::render
