/*
 * Generates triangle meshes for boxes and for shapes turned about the y axis. Turned shapes start
 * as a profile that addFlat and addArc extend point by point; lathe then copies the points around
 * the axis and joins neighbouring rings, so sphere and cylinder only describe an outline.
 * roundedBox takes another route: it lays a grid over the six sides of a sharp box and pulls the
 * grid points onto the rounded surface. Both routes append vertices first and then index them,
 * wound counter-clockwise as seen from outside.
 */
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

constexpr float kPi = 3.14159265358979f;

glm::vec3 onCircle(const ProfilePoint& p, float angle) {
    return {p.point.x * std::cos(angle), p.point.y, p.point.x * std::sin(angle)};
}

glm::vec3 normalOnCircle(const ProfilePoint& p, float angle) {
    return glm::normalize(glm::vec3{p.normal.x * std::cos(angle), p.normal.y, p.normal.x * std::sin(angle)});
}

// Grid coordinates along one axis of a rounded box: a band of facets at each end whose
// angles step evenly, and the flat middle between them.
std::vector<float> boxCoordinates(float half, float radius, int steps) {
    // Without rounding the two ends are enough, which makes a face a single quad.
    if (radius <= 0.0f || steps <= 0) return {-half, half};
    std::vector<float> out;
    const float inner = half - radius;
    // Taking tangents of even angles makes the rounded normals turn in equal steps. With half 0.5,
    // radius 0.1 and 2 steps the coordinates are -0.5, -0.441, -0.4, 0.4, 0.441 and 0.5.
    for (int i = steps; i >= 0; --i) out.push_back(-inner - radius * std::tan(kPi / 4 * i / steps));
    for (int i = 0; i <= steps; ++i) out.push_back(inner + radius * std::tan(kPi / 4 * i / steps));
    if (inner <= 0.0f) out.erase(out.begin() + steps);  // the two bands meet in the middle
    return out;
}

struct Face {
    glm::vec3 normal, u, v;
};

// In each row u cross v equals the normal. addFace relies on this for its winding, so swapping u
// and v would turn that side inside out.
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

float component(const glm::vec3& axis, const glm::vec3& value) { return glm::dot(glm::abs(axis), value); }

Vertex roundedVertex(const glm::vec3& onCube, const glm::vec3& half, float radius, const glm::vec3& faceNormal) {
    Vertex v;
    if (radius <= 0.0f) {
        v.position = onCube;
        v.normal = faceNormal;
        return v;
    }
    // The nearest point of the box shrunk by the radius. The vertex is set one radius away from
    // it, towards the cube point; on the flat middle of a side that leaves the point where it was.
    const glm::vec3 inner = glm::clamp(onCube, -(half - radius), half - radius);
    const glm::vec3 out = onCube - inner;
    v.normal = glm::length(out) > 1e-7f ? glm::normalize(out) : faceNormal;
    v.position = inner + v.normal * radius;
    return v;
}

void addFace(MeshData& mesh, const Face& face, const glm::vec3& half, float radius, int steps) {
    const float hu = component(face.u, half), hv = component(face.v, half);
    const std::vector<float> us = boxCoordinates(hu, radius, steps);
    const std::vector<float> vs = boxCoordinates(hv, radius, steps);
    const glm::vec3 centre = face.normal * component(face.normal, half);
    // Indices count from the start of the whole mesh, so this must be read before the face adds
    // its own vertices.
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (float v : vs)
        for (float u : us)
            mesh.vertices.push_back(roundedVertex(centre + face.u * u + face.v * v, half, radius, face.normal));
    const auto row = static_cast<std::uint32_t>(us.size());
    for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
        for (std::uint32_t i = 0; i + 1 < row; ++i) {
            const std::uint32_t a = base + j * row + i, b = a + 1, c = a + row + 1, d = a + row;
            mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
        }
}

}  // namespace

// The normal is the direction turned a quarter clockwise: going up, (0, 1), gives (1, 0), which is
// outward. The points a and b must differ, or there is no direction to normalise.
void addFlat(Profile& profile, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 d = glm::normalize(b - a);
    const glm::vec2 n{d.y, -d.x};
    profile.push_back({a, n});
    profile.push_back({b, n});
}

// Adds steps + 1 points, both ends included; steps must be at least 1 because it divides.
void addArc(Profile& profile, glm::vec2 centre, float radius, float from, float to, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        const glm::vec2 n{std::cos(t), std::sin(t)};
        profile.push_back({centre + n * radius, n});
    }
}

MeshData lathe(const Profile& profile, int segments) {
    MeshData mesh;
    const auto ring = static_cast<std::uint32_t>(segments + 1);
    for (const ProfilePoint& p : profile)
        for (int j = 0; j <= segments; ++j) {
            // The last column repeats the first at exactly the same place, closing the seam.
            const float angle =
                j == segments ? 0.0f : 2.0f * kPi * static_cast<float>(j) / static_cast<float>(segments);
            Vertex v;
            v.position = onCircle(p, angle);
            v.normal = normalOnCircle(p, angle);
            mesh.vertices.push_back(v);
        }
    for (std::uint32_t i = 0; i + 1 < profile.size(); ++i) {
        const ProfilePoint& lo = profile[i];
        const ProfilePoint& hi = profile[i + 1];
        if (glm::distance(lo.point, hi.point) < 1e-6f) continue;  // a hard edge, not a surface
        // On the axis a whole ring falls on one point, so one triangle of each quad would have no
        // area and is left out.
        const bool loOnAxis = lo.point.x < 1e-6f, hiOnAxis = hi.point.x < 1e-6f;
        for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(segments); ++j) {
            const std::uint32_t a = i * ring + j, b = a + 1, c = a + ring + 1, d = a + ring;
            if (!hiOnAxis) mesh.indices.insert(mesh.indices.end(), {a, d, c});
            if (!loOnAxis) mesh.indices.insert(mesh.indices.end(), {a, c, b});
        }
    }
    return mesh;
}

MeshData roundedBox(const glm::vec3& size, float radius, int steps) {
    const glm::vec3 half = size * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    MeshData mesh;
    for (const Face& face : kFaces) addFace(mesh, face, half, radius, steps);
    return mesh;
}

MeshData sphere(float diameter, int segments, int rings) {
    Profile profile;
    addArc(profile, {0.0f, 0.0f}, diameter * 0.5f, -kPi / 2, kPi / 2, rings);
    // The cosine of a float quarter turn is not exactly zero, so both poles are put on the axis by
    // hand.
    profile.front().point.x = 0.0f;
    profile.back().point.x = 0.0f;
    return lathe(profile, segments);
}

// Two points per flat piece keep the rims sharp. With 28 segments this gives 6 * 29 = 174 vertices
// and 28 + 56 + 28 = 112 triangles.
MeshData cylinder(float diameter, float height, int segments) {
    const float r = diameter * 0.5f, h = height * 0.5f;
    Profile profile;
    addFlat(profile, {0.0f, -h}, {r, -h});
    addFlat(profile, {r, -h}, {r, h});
    addFlat(profile, {r, h}, {0.0f, h});
    return lathe(profile, segments);
}

}  // namespace engine::render
