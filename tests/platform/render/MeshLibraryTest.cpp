/*
 * Builds meshes by name or size and tests their geometry with a few measuring helpers. One
 * parameterized test runs a table of named meshes through the same steps: indices and normals are
 * checked first, then closedness, winding, volume and bounds, since the helpers index the vertex
 * array without checks of their own. The remaining tests cover unknown names, slabs made at a
 * given size, and the per-vertex flex with the motion and finish looked up by name.
 */
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/render/MeshLibrary.h"

namespace engine::render {
namespace {

using Key = std::tuple<long, long, long>;

// Rounds to a ten-thousandth of a unit, so that vertices doubled for differing normals fall
// together: 0.5 and 0.50001 both give 5000. Only the position counts, not the normal.
Key weldKey(const glm::vec3& p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Counts, over the mesh welded by position, the directed edges that have no partner going
// the other way: zero for a closed, consistently wound surface.
int openEdges(const MeshData& mesh) {
    std::map<Key, int> ids;
    std::vector<int> welded;
    // The argument is the map's size before the insertion, so new positions are numbered 0, 1, 2
    // and so on, while a position already seen keeps its first number.
    for (const Vertex& v : mesh.vertices)
        welded.push_back(ids.try_emplace(weldKey(v.position), static_cast<int>(ids.size())).first->second);
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const int a = welded[mesh.indices[i + k]], b = welded[mesh.indices[i + (k + 1) % 3]];
            // An edge whose ends weld to one point, as where a side has shrunk to nothing, has no
            // direction to pair up.
            if (a == b) continue;
            ++edges[{a, b}];
        }
    int open = 0;
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // An edge with no reverse adds 1. Two runs one way against one the other way add 1 from
        // each side, so 2 in all. Looking up with find leaves the map unchanged while it is being
        // walked.
        open += std::abs(count - (back == edges.end() ? 0 : back->second));
    }
    return open;
}

// Positive for outward-facing triangles around an enclosed volume.
double signedVolume(const MeshData& mesh) {
    double v = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const glm::dvec3 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                         c = mesh.vertices[mesh.indices[i + 2]].position;
        // The signed volume of the tetrahedron between the origin and the triangle. Over a closed
        // surface the parts outside cancel, so the origin need not lie inside; over an open one
        // the sum would depend on where the mesh sits.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

// The share of triangles whose winding agrees with their vertices' normals.
double normalsAgreeing(const MeshData& mesh) {
    int agree = 0, total = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vertex &a = mesh.vertices[mesh.indices[i]], &b = mesh.vertices[mesh.indices[i + 1]],
                     &c = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle without area has no facing. Left in, it would fail the test below and pull
        // the share down.
        if (glm::length(face) < 1e-9f) continue;
        ++total;
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0.0f) ++agree;
    }
    // With no triangle to judge the result is 0, which fails the caller's check instead of
    // dividing by zero.
    return total ? static_cast<double>(agree) / total : 0.0;
}

struct Bounds {
    // Starts inside out, so the first vertex sets both corners. A mesh without vertices keeps min
    // above max.
    glm::vec3 min{1e9f}, max{-1e9f};
};

Bounds boundsOf(const MeshData& mesh) {
    Bounds b;
    for (const Vertex& v : mesh.vertices) {
        b.min = glm::min(b.min, v.position);
        b.max = glm::max(b.max, v.position);
    }
    return b;
}

struct MeshCase {
    const char* name;
    glm::vec3 min, max;  // expected bounds
    double volume;       // roughly, for the solid ones (0: don't check)
};

class NamedMesh : public testing::TestWithParam<MeshCase> {};

TEST_P(NamedMesh, IsClosedOutwardAndOfTheAgreedSize) {
    const MeshCase& c = GetParam();
    const auto mesh = buildNamedMesh(c.name);
    ASSERT_TRUE(mesh.has_value());
    ASSERT_GT(mesh->triangleCount(), 10u);
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    // Fatal on purpose: the helpers below use these indices directly and would read past the
    // vertices.
    for (std::uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
    for (const Vertex& v : mesh->vertices) ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;

    EXPECT_EQ(openEdges(*mesh), 0) << c.name;
    EXPECT_GT(normalsAgreeing(*mesh), 0.99) << c.name;
    EXPECT_GT(signedVolume(*mesh), 0.0) << c.name;
    if (c.volume > 0) {
        // Facets cut a little off the round shapes: a tenth at most.
        EXPECT_NEAR(signedVolume(*mesh), c.volume, c.volume * 0.12) << c.name;
    }

    const Bounds b = boundsOf(*mesh);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], c.min[k], 0.02f) << c.name << " axis " << k;
        EXPECT_NEAR(b.max[k], c.max[k], 0.02f) << c.name << " axis " << k;
    }
}

constexpr double kPi = 3.14159265358979;

// The volumes follow from the bounds: a ball of radius 0.5 has pi/6, a cylinder of radius 0.5 and
// height 1 has pi/4, and a torus has 2 pi² R r² with R 0.44 and r 0.06, which add up to the outer
// 0.5. The names become part of the test names, so they must stay unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Meshes, NamedMesh,
    testing::Values(MeshCase{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6},
                    MeshCase{"cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0},
                    MeshCase{"slab", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0},
                    MeshCase{"cylinder", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 4},
                    MeshCase{"torus", {-0.5f, -0.06f, -0.5f}, {0.5f, 0.06f, 0.5f}, 2 * kPi* kPi * 0.44 * 0.06 * 0.06},
                    MeshCase{"coin", {-0.5f, -0.5f, -0.1f}, {0.5f, 0.5f, 0.1f}, 0},
                    MeshCase{"chest", {-0.51f, 0.0f, -0.36f}, {0.51f, 0.72f, 0.39f}, 0},
                    MeshCase{"chestLid", {-0.5f, -0.18f, 0.0f}, {0.5f, 0.25f, 0.74f}, 0},
                    MeshCase{"flag", {-0.08f, 0.0f, -0.08f}, {0.68f, 1.57f, 0.08f}, 0},
                    MeshCase{"bird", {-0.58f, -0.11f, -0.53f}, {0.58f, 0.2f, 0.44f}, 0}),
    [](const testing::TestParamInfo<MeshCase>& info) { return std::string(info.param.name); });

TEST(MeshLibrary, UnknownNamesGiveNoMesh) {
    EXPECT_FALSE(buildNamedMesh("teapot").has_value());
    EXPECT_FALSE(buildNamedMesh("").has_value());
}

// A stair piece is a slab stretched to 1.3 x 0.2 x 1.0: it is generated at that size so the
// rounding is the same on every edge instead of squashed into the thin axis.
TEST(MeshLibrary, SlabKeepsItsRoundingUnderStretching) {
    const glm::vec3 size{1.3f, 0.2f, 1.0f};
    const MeshData slab = meshes::slab(size);
    EXPECT_EQ(openEdges(slab), 0);
    const Bounds b = boundsOf(slab);
    EXPECT_NEAR(b.max.x - b.min.x, 1.3f, 1e-4f);
    EXPECT_NEAR(b.max.y - b.min.y, 0.2f, 1e-4f);
    EXPECT_NEAR(b.max.z - b.min.z, 1.0f, 1e-4f);
    // Where the top face ends, the edge has curved away by the same amount along x and z.
    float inX = 0, inZ = 0;
    // The flat part of the top is found by its upright normals; its farthest vertices mark where
    // the rounding starts.
    for (const Vertex& v : slab.vertices)
        if (v.normal.y > 0.999f) {
            inX = std::max(inX, std::abs(v.position.x));
            inZ = std::max(inZ, std::abs(v.position.z));
        }
    // 0.65 and 0.5 are half the length and half the depth, so each difference is the width of the
    // rounding. A flat top reaching 0.6 along x must reach 0.45 along z.
    EXPECT_NEAR(0.65f - inX, 0.5f - inZ, 1e-4f);
    EXPECT_GT(0.65f - inX, 0.02f);
    EXPECT_LE(0.65f - inX, 0.1f);  // never rounder than the thin side allows
}

// Sizes a few thousandths apart share one key, and so can share one mesh, while 0.04 more in
// length gives another. The last line pins the clean-up: the sign is dropped and a zero thickness
// becomes 0.02.
TEST(MeshLibrary, SlabSizesShareMeshesInSmallSteps) {
    EXPECT_EQ(slabKey({1.3f, 0.2f, 1.0f}), slabKey({1.301f, 0.2049f, 0.999f}));
    EXPECT_NE(slabKey({1.3f, 0.2f, 1.0f}), slabKey({1.34f, 0.2f, 1.0f}));
    EXPECT_EQ(slabKey({-1.3f, 0.0f, 1.0f}), glm::vec3(1.3f, 0.02f, 1.0f));
}

TEST(MeshLibrary, OnlyWingsAndClothMove) {
    const MeshData bird = meshes::bird();
    const MeshData flag = meshes::flag();
    float birdFlex = 0, flagFlex = 0;
    for (const Vertex& v : bird.vertices) {
        birdFlex = std::max(birdFlex, v.flex);
        if (std::abs(v.position.x) < 0.08f) {
            EXPECT_EQ(v.flex, 0.0f);  // the body stays put
        }
    }
    for (const Vertex& v : flag.vertices) {
        flagFlex = std::max(flagFlex, v.flex);
        if (std::abs(v.position.x) < 0.03f) {
            EXPECT_LE(v.flex, 0.01f);  // the pole doesn't wave
        }
    }
    // The largest values must be well above zero too, or a mesh with no flex at all would pass the
    // checks on body and pole.
    EXPECT_GT(birdFlex, 0.5f);
    EXPECT_GT(flagFlex, 0.9f);
    // The last row pins the fallback: a name without an entry neither moves nor shines.
    const struct {
        const char* name;
        MeshMotion motion;
        MeshFinish finish;
    } table[] = {{"bird", MeshMotion::Flap, MeshFinish::Matte},     {"flag", MeshMotion::Wave, MeshFinish::Matte},
                 {"coin", MeshMotion::Spin, MeshFinish::Metal},     {"slab", MeshMotion::None, MeshFinish::Matte},
                 {"cylinder", MeshMotion::None, MeshFinish::Matte}, {"unknown", MeshMotion::None, MeshFinish::Matte}};
    for (const auto& row : table) {
        EXPECT_EQ(motionOf(row.name), row.motion) << row.name;
        EXPECT_EQ(finishOf(row.name), row.finish) << row.name;
    }
}

}  // namespace
}  // namespace engine::render
