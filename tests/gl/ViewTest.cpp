// The camera's view as the renderer builds it: what it leaves out as off screen, where the
// key light comes from, and the sky behind it.
#include <gtest/gtest.h>

#include "platform/core/Camera.h"
#include "platform/core/Engine.h"
#include "platform/gl/Renderer.h"
#include "platform/gl/Sky.h"
#include "platform/render/Frustum.h"
#include "platform/render/MeshLibrary.h"

#include <glm/gtc/matrix_transform.hpp>

namespace engine::gl {

// The backend draws what the backend-free library lays out and builds.
using namespace engine::render;
namespace {

constexpr float kAspect = 540.0f / 960.0f;

// The view of a camera standing at `from` and looking at `at`, as the game's camera follows
// the ball: from in front of the tower and above.
View viewFrom(Engine& engine, const glm::vec3& from, const glm::vec3& at) {
    GameObject& o = engine.createObject("Camera");
    o.transform.setPosition(from);
    o.transform.lookAt(at);
    Camera& camera = o.addComponent<Camera>();
    camera.fieldOfView = 58.0f;
    return cameraView(o.transform.position(), o.transform.rotation(), camera, kAspect);
}

float luminance(const glm::vec3& c) { return glm::dot(c, glm::vec3(0.3f, 0.59f, 0.11f)); }

TEST(View, OnlySpheresWhollyOffScreenAreLeftOut) {
    Engine engine;
    const View view = viewFrom(engine, {0, 5, 10.5f}, {0, 1, 0});
    const Frustum frustum(view.viewProjection);
    const struct {
        const char* what;
        glm::vec3 centre;
        float radius;
        bool seen;
    } table[] = {
        {"the point looked at", {0, 1, 0}, 0.1f, true},
        {"the ball's column", {0, 1.2f, 1.6f}, 0.3f, true},
        {"behind the camera", {0, 5, 14}, 1.0f, false},
        {"far to the left", {-30, 1, 0}, 1.0f, false},
        {"far to the right", {30, 1, 0}, 1.0f, false},
        {"a coin ring high above", {0, 40, 0}, 0.8f, false},
        {"a ring well below", {0, -30, 0}, 0.8f, false},
        {"off the left edge but reaching in", {-6.0f, 1, 0}, 3.0f, true},
        {"past the far plane", {0, 1, -400}, 5.0f, false},
        {"a wide floor whose middle is off screen", {0, -14, 0}, 40.0f, true},
    };
    for (const auto& row : table) EXPECT_EQ(frustum.sees(row.centre, row.radius), row.seen) << row.what;
}

TEST(View, MeshBoundsFollowTheModelsPlaceAndLargestScale) {
    Engine engine;
    const Frustum frustum(viewFrom(engine, {0, 5, 10.5f}, {0, 1, 0}).viewProjection);
    const MeshData torus = meshes::torus();
    const Bounds b = boundsOf(&torus.vertices[0].position, torus.vertices.size(), sizeof(Vertex));
    EXPECT_NEAR(glm::length(b.centre), 0.0f, 1e-4f);
    EXPECT_NEAR(b.radius, 0.5f, 0.01f);

    const auto placed = [](glm::vec3 at, glm::vec3 scale) {
        return glm::scale(glm::translate(glm::mat4(1.0f), at), scale);
    };
    const struct {
        const char* what;
        glm::mat4 model;
        float slack;
        bool seen;
    } table[] = {
        {"at the tower", placed({0, 1, 0}, glm::vec3(1.5f)), 0.0f, true},
        {"high above", placed({0, 40, 0}, glm::vec3(1.5f)), 0.0f, false},
        {"off the right edge", placed({9, 1, 0}, glm::vec3(1.0f)), 0.0f, false},
        {"off the right edge, stretched along x into view", placed({9, 1, 0}, {12.0f, 0.1f, 0.1f}), 0.0f, true},
        {"off the right edge, with room for its wings", placed({9, 1, 0}, glm::vec3(1.0f)), 5.0f, true},
    };
    for (const auto& row : table) EXPECT_EQ(frustum.sees(b, row.model, row.slack), row.seen) << row.what;
}

// With a light fixed in the world, the camera on the far side of the tower saw it lit from
// behind, dark as the sky. The light must fall on what the camera faces, from above.
TEST(View, TheKeyLightFallsOnTheSideTheCameraSees) {
    Engine engine;
    const struct {
        const char* what;
        glm::vec3 from, at;
    } table[] = {
        {"the game's camera", {0, 5, 10.5f}, {0, 1, 0}},   {"from the far side", {0, 5, -10.5f}, {0, 1, 0}},
        {"from the left", {-10.5f, 5, 0}, {0, 1, 0}},      {"from below", {0, -4, 10}, {0, 1, 0}},
        {"high up the climb", {0, 44, 10.5f}, {0, 40, 0}},
    };
    for (const auto& row : table) {
        const View view = viewFrom(engine, row.from, row.at);
        const glm::vec3 light = keyLightDirection(view);
        EXPECT_NEAR(glm::length(light), 1.0f, 1e-4f) << row.what;
        EXPECT_GT(glm::dot(light, glm::normalize(row.from - row.at)), 0.4f) << row.what;
        EXPECT_GT(glm::dot(light, view.up), 0.3f) << row.what;
        EXPECT_LT(glm::dot(light, view.right), 0.0f) << row.what;  // from the left
    }
}

TEST(Sky, EachPaletteColourPalesTowardsTheHorizonAndStarsDeepenTheTop) {
    const glm::vec3 background{0.46f, 0.53f, 0.78f};
    const Color palette[] = {Color::rgb255(255, 126, 95), Color::rgb255(116, 185, 255), Color::rgb255(162, 155, 254),
                             Color::rgb255(85, 239, 196), Color::rgb255(253, 203, 110)};
    for (const Color& c : palette) {
        const glm::vec3 tint{c.r, c.g, c.b};
        const SkyLayer gradient{SkyMode::Gradient, Color{c.r, c.g, c.b, 1.0f}, -2};
        const Sky day(background, {gradient});
        EXPECT_LT(glm::distance(day.colourAt(1.0f), tint), 1e-4f);
        const glm::vec3 horizon = day.colourAt(0.0f);
        EXPECT_GT(std::min({horizon.r, horizon.g, horizon.b}), std::min({tint.r, tint.g, tint.b}) + 0.1f) << tint.r;
        EXPECT_GT(luminance(horizon), luminance(tint));

        const Sky night(background, {gradient, SkyLayer{SkyMode::Stars, Color{1, 1, 1, 1}, -1}});
        EXPECT_LT(luminance(night.colourAt(1.0f)), 0.6f * luminance(day.colourAt(1.0f))) << tint.r;
        EXPECT_LT(glm::distance(night.colourAt(0.0f), horizon), 1e-4f);  // the glow below stays
    }
}

}  // namespace
}  // namespace engine::gl
