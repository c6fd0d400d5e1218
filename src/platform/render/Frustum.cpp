/*
 * Decides which spheres a camera can see. boundsOf() reduces a mesh to a sphere, the constructor
 * turns a view-projection matrix into six inward-facing planes, and the two sees() tests hold a
 * sphere against them, the one for meshes by way of the plain one. alongLine() uses the same
 * planes to narrow a row of spheres to a range.
 */
#include "platform/render/Frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine::render {

Bounds boundsOf(const glm::vec3* points, std::size_t count, std::size_t stride) {
    if (count == 0) return {};
    // The points may sit inside larger vertices, so stride counts bytes; memcpy avoids any need
    // for alignment.
    const auto at = [&](std::size_t i) {
        glm::vec3 p;
        std::memcpy(&p, reinterpret_cast<const unsigned char*>(points) + i * stride, sizeof p);
        return p;
    };
    glm::vec3 lo = at(0), hi = lo;
    for (std::size_t i = 1; i < count; ++i) {
        lo = glm::min(lo, at(i));
        hi = glm::max(hi, at(i));
    }
    Bounds b{(lo + hi) * 0.5f, 0.0f};
    for (std::size_t i = 0; i < count; ++i) b.radius = std::max(b.radius, glm::distance(b.centre, at(i)));
    return b;
}

Frustum::Frustum(const glm::mat4& m) {
    const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                              {m[0][1], m[1][1], m[2][1], m[3][1]},
                              {m[0][2], m[1][2], m[2][2], m[3][2]},
                              {m[0][3], m[1][3], m[2][3], m[3][3]}};
    planes_ = {row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    // With unit normals, the dot product in sees() is a distance that can be compared with a
    // radius.
    for (glm::vec4& p : planes_) {
        const float length = glm::length(glm::vec3(p));
        if (length > 0.0f) p /= length;
    }
}

bool Frustum::sees(const glm::vec3& centre, float radius) const {
    return std::all_of(planes_.begin(), planes_.end(),
                       [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), centre) + p.w >= -radius; });
}

bool Frustum::alongLine(const glm::vec3& origin, const glm::vec3& axis, float radius, float slack, float& from,
                        float& to) const {
    from = -std::numeric_limits<float>::infinity();
    to = std::numeric_limits<float>::infinity();
    const float axisLength = glm::length(axis);
    if (!(axisLength > 0.0f)) return true;
    for (const glm::vec4& p : planes_) {
        const glm::vec3 n(p);
        const float along = glm::dot(n, axis);
        // Within some 3 degrees of parallel, rounding could move the bound anywhere.
        if (std::abs(along) < 0.05f * glm::length(n) * axisLength) continue;
        // Solves dot(n, origin + t * axis) + p.w = -radius for t. If the origin lies 10 behind the
        // plane, radius is 1 and along is 2, t is (10 - 1) / 2 = 4.5.
        const float bound = (-radius - p.w - glm::dot(n, origin)) / along;
        if (along > 0.0f)
            from = std::max(from, bound - slack);
        else
            to = std::min(to, bound + slack);
    }
    return from <= to;
}

bool Frustum::sees(const Bounds& bounds, const glm::mat4& model, float slack) const {
    const float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    return sees(glm::vec3(model * glm::vec4(bounds.centre, 1.0f)), (bounds.radius + slack) * scale);
}

}  // namespace engine::render
