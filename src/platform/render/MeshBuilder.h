#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/render/MeshData.h"

namespace engine::render {

// A point of a turned profile: (radius, height) and its outward normal in that plane.
struct ProfilePoint {
    glm::vec2 point;
    glm::vec2 normal;
};

// Profiles run from the bottom of a shape to its top (outer side going up), so that turning
// them about the y axis gives outward-facing triangles.
using Profile = std::vector<ProfilePoint>;

// A flat piece from a to b, hard-edged against its neighbours.
void addFlat(Profile& profile, glm::vec2 a, glm::vec2 b);
// A smooth arc about a centre, angles in radians (0 = outward, pi/2 = up).
void addArc(Profile& profile, glm::vec2 centre, float radius, float from, float to, int steps);

// Turns a profile about the y axis in `segments` steps.
MeshData lathe(const Profile& profile, int segments);

// A box of the given full size centred at the origin, its edges rounded with the radius
// (0 gives sharp edges); `steps` facets per quarter round.
MeshData roundedBox(const glm::vec3& size, float radius, int steps);

MeshData sphere(float diameter, int segments, int rings);
MeshData cylinder(float diameter, float height, int segments);

}  // namespace engine::render
