/*
 * Builds the named meshes out of boxes, spheres, cylinders and turned profiles, and answers how
 * each name moves and takes the light. Compound shapes follow one pattern: make a part around its
 * own origin, paint it if it needs a fixed colour, then append it under a placement. Parts left
 * unpainted keep a paint alpha of 0 and so show the material colour. The name lookups compare
 * exact strings, so a new mesh has to be added to buildNamedMesh, and to the other lookups if it
 * moves, shines or is sized like a slab.
 */
#include "platform/render/MeshLibrary.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/MeshBuilder.h"

namespace engine::render {
namespace {

constexpr float kPi = 3.14159265358979f;
const glm::vec4 kGold{0.96f, 0.74f, 0.22f, 1.0f};
const glm::vec4 kDarkWood{0.36f, 0.2f, 0.1f, 1.0f};
const glm::vec4 kSteel{0.82f, 0.84f, 0.88f, 1.0f};
const glm::vec4 kInk{0.08f, 0.08f, 0.1f, 1.0f};
const glm::vec4 kBeak{1.0f, 0.6f, 0.15f, 1.0f};

glm::mat4 at(const glm::vec3& p) { return glm::translate(glm::mat4(1.0f), p); }
// Scales first and moves afterwards, so the offset is not scaled.
glm::mat4 at(const glm::vec3& p, const glm::vec3& s) { return glm::scale(at(p), s); }

// Works on its own copy, so the caller's mesh keeps its paint.
MeshData painted(MeshData mesh, const glm::vec4& colour) {
    mesh.paint(colour);
    return mesh;
}

// A cylinder lying along x (for hinges, lid tops and straps).
MeshData cylinderAlongX(int segments) {
    MeshData out;
    out.append(cylinder(1.0f, 1.0f, segments), glm::rotate(glm::mat4(1.0f), kPi / 2, {0, 0, 1}));
    return out;
}

// A quarter of the shortest side, at most 0.12: a side of 0.2 gives 0.05, and from 0.48 upwards
// the cap holds.
float slabRadius(const glm::vec3& size) { return std::min(0.12f, 0.25f * std::min({size.x, size.y, size.z})); }

}  // namespace

namespace meshes {

// The render:: prefix is needed here because the functions of the same name in this namespace hide
// the builders.
MeshData sphere() { return render::sphere(1.0f, 28, 16); }
MeshData cube() { return roundedBox(glm::vec3(1.0f), 0.0f, 0); }
MeshData cylinder() { return render::cylinder(1.0f, 1.0f, 28); }

MeshData torus() {
    const float tube = 0.06f, major = 0.5f - tube;
    Profile profile;
    // A full turn starting at the bottom of the tube, going up the outside and down the inside, so
    // the normals point out of the tube all the way. The outer radius is 0.44 + 0.06 = 0.5.
    addArc(profile, {major, 0.0f}, tube, -kPi / 2, 1.5f * kPi, 8);
    return lathe(profile, 32);
}

MeshData coin() {
    // The face is recessed inside a rounded rim, as a struck coin is.
    Profile p;
    addFlat(p, {0.0f, -0.07f}, {0.36f, -0.07f});
    addFlat(p, {0.36f, -0.07f}, {0.4f, -0.1f});
    addFlat(p, {0.4f, -0.1f}, {0.46f, -0.1f});
    // The two arcs end and start at radius 0.5 with the same outward normal, so lathe fills the
    // gap between them with a straight, smoothly shaded edge.
    addArc(p, {0.46f, -0.06f}, 0.04f, -kPi / 2, 0.0f, 2);
    addArc(p, {0.46f, 0.06f}, 0.04f, 0.0f, kPi / 2, 2);
    addFlat(p, {0.46f, 0.1f}, {0.4f, 0.1f});
    addFlat(p, {0.4f, 0.1f}, {0.36f, 0.07f});
    addFlat(p, {0.36f, 0.07f}, {0.0f, 0.07f});
    MeshData out;
    // The lathe turns about y; this quarter turn points the coin's axis along z.
    out.append(lathe(p, 24), glm::rotate(glm::mat4(1.0f), kPi / 2, {1, 0, 0}));
    return out;
}

MeshData chest() {
    MeshData out;
    out.append(roundedBox({1.0f, 0.7f, 0.7f}, 0.04f, 2), at({0, 0.35f, 0}));
    // The straps are 0.02 larger than the body in height and depth, so they stand 0.01 proud
    // instead of sharing its surfaces.
    for (float x : {-0.3f, 0.3f})
        out.append(painted(roundedBox({0.09f, 0.72f, 0.72f}, 0.02f, 1), kGold), at({x, 0.35f, 0}));
    out.append(painted(roundedBox({1.02f, 0.06f, 0.72f}, 0.02f, 1), kDarkWood), at({0, 0.04f, 0}));
    out.append(painted(roundedBox({0.16f, 0.2f, 0.06f}, 0.02f, 1), kGold), at({0, 0.56f, 0.36f}));
    return out;
}

MeshData chestLid() {
    MeshData out;
    // A rounded top over a flat rim; the hinge edge is the lid's back-bottom line.
    out.append(cylinderAlongX(20), at({0, 0.03f, 0.35f}, {1.0f, 0.42f, 0.7f}));
    out.append(roundedBox({1.0f, 0.08f, 0.7f}, 0.02f, 1), at({0, 0.04f, 0.35f}));
    for (float x : {-0.3f, 0.3f})
        out.append(painted(cylinderAlongX(20), kGold), at({x, 0.03f, 0.35f}, {0.09f, 0.44f, 0.72f}));
    out.append(painted(roundedBox({0.16f, 0.12f, 0.05f}, 0.02f, 1), kGold), at({0, 0.02f, 0.71f}));
    return out;
}

MeshData flag() {
    MeshData out;
    out.append(painted(render::cylinder(0.05f, 1.5f, 12), kSteel), at({0, 0.75f, 0}));
    out.append(painted(render::sphere(0.1f, 12, 8), kGold), at({0, 1.52f, 0}));
    out.append(painted(render::cylinder(0.16f, 0.05f, 16), kSteel), at({0, 0.025f, 0}));
    // Checks of the cloth; flex grows away from the pole so the shader can wave it.
    const int columns = 5, rows = 3;
    // Five columns of 0.13 span 0.65, starting at x = 0.03.
    const float cell = 0.13f;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            MeshData check = roundedBox({cell, cell, 0.02f}, 0.0f, 0);
            const float x = 0.03f + cell * (static_cast<float>(i) + 0.5f);
            const float y = 1.45f - cell * (static_cast<float>(j) + 0.5f);
            // Paint comes before flex because paint resets flex to 0.
            check.paint((i + j) % 2 ? kInk : glm::vec4(0.0f));
            // Vertex positions are still local to the check here, so its centre x is added.
            // Neighbouring checks get the same flex on their shared edge, and the cloth does not
            // tear when it waves.
            for (Vertex& v : check.vertices) v.flex = (x + v.position.x) / (cell * columns);
            out.append(check, at({x, y, 0}));
        }
    return out;
}

MeshData bird() {
    MeshData out;
    out.append(render::sphere(1.0f, 8, 5), at({0, 0, 0}, {0.26f, 0.22f, 0.62f}));
    out.append(render::sphere(1.0f, 8, 5), at({0, 0.1f, -0.3f}, {0.2f, 0.2f, 0.2f}));
    MeshData beak;
    Profile cone;
    addFlat(cone, {0.0f, 0.0f}, {0.05f, 0.0f});
    addFlat(cone, {0.05f, 0.0f}, {0.0f, 0.14f});
    // The cone is turned with its tip up; this lays it down to point along -z, the way the bird
    // flies.
    beak.append(lathe(cone, 6), glm::rotate(glm::mat4(1.0f), -kPi / 2, {1, 0, 0}));
    out.append(painted(beak, kBeak), at({0, 0.1f, -0.39f}));
    out.append(roundedBox({0.16f, 0.03f, 0.16f}, 0.0f, 0), at({0, 0.02f, 0.36f}));
    for (float side : {-1.0f, 1.0f}) {
        MeshData wing = roundedBox({0.5f, 0.03f, 0.24f}, 0.0f, 0);
        MeshData placed;
        placed.append(wing, at({side * 0.33f, 0.04f, 0.02f}));
        // Measured after placing, from the root of the wing at 0.08 to its tip at 0.58, so flex
        // runs from 0 to 1 on both sides.
        for (Vertex& v : placed.vertices) v.flex = std::max(0.0f, std::abs(v.position.x) - 0.08f) * 2.0f;
        out.append(placed);
    }
    return out;
}

MeshData slab(const glm::vec3& size) { return roundedBox(size, slabRadius(size), 2); }

}  // namespace meshes

// Generates the mesh anew on every call.
std::optional<MeshData> buildNamedMesh(std::string_view name) {
    if (name == "sphere") return meshes::sphere();
    if (name == "cube") return meshes::cube();
    if (name == "slab") return meshes::slab(glm::vec3(1.0f));
    if (name == "cylinder") return meshes::cylinder();
    if (name == "torus") return meshes::torus();
    if (name == "coin") return meshes::coin();
    if (name == "chest") return meshes::chest();
    if (name == "chestLid") return meshes::chestLid();
    if (name == "flag") return meshes::flag();
    if (name == "bird") return meshes::bird();
    return std::nullopt;
}

MeshMotion motionOf(std::string_view name) {
    if (name == "bird") return MeshMotion::Flap;
    if (name == "flag") return MeshMotion::Wave;
    // Coins turn so that their shine sweeps across them and they read as coins, not discs.
    if (name == "coin") return MeshMotion::Spin;
    return MeshMotion::None;
}

MeshFinish finishOf(std::string_view name) { return name == "coin" ? MeshFinish::Metal : MeshFinish::Matte; }

bool isSlab(std::string_view name) { return name == "slab"; }

// Signs are dropped and no side goes below 0.02, so a zero scale still gives a box with volume. A
// scale of 1.013 is 50.65 steps, rounds to 51 and becomes 1.02.
glm::vec3 slabKey(const glm::vec3& scale) {
    const auto step = [](float s) { return std::max(0.02f, std::round(std::abs(s) / 0.02f) * 0.02f); };
    return {step(scale.x), step(scale.y), step(scale.z)};
}

}  // namespace engine::render
