#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

using engine::Transform;

namespace {

float angleDiff(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

}  // namespace

TEST(Transform, TurnAboutTheVerticalTakesForwardToSinCos) {
    for (float theta : {0.0f, 30.0f, 90.0f, 180.0f, 250.0f, -45.0f}) {
        const glm::vec3 f = Transform::fromEuler({0, theta, 0}) * glm::vec3(0, 0, 1);
        EXPECT_NEAR(f.x, std::sin(glm::radians(theta)), 1e-5f) << theta;
        EXPECT_NEAR(f.y, 0.0f, 1e-5f);
        EXPECT_NEAR(f.z, std::cos(glm::radians(theta)), 1e-5f) << theta;
    }
}

TEST(Transform, EulerAnglesReadBackInRange) {
    struct Case {
        glm::vec3 set;
        glm::vec3 expect;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},          {{0, 410, 0}, {0, 50, 0}},        {{0, -130, 0}, {0, 230, 0}},
        {{0, 360, 0}, {0, 0, 0}},        {{10, 20, 30}, {10, 20, 30}},     {{-10, 720.5f, -30}, {350, 0.5f, 330}},
        {{45, 135, 225}, {45, 135, 225}}, {{0, -0.0001f, 0}, {0, 359.9999f, 0}},
    };
    engine::Engine e;
    auto& obj = e.createObject("o");
    for (const Case& c : cases) {
        obj.transform.setEulerAngles(c.set);
        const glm::vec3 got = obj.transform.eulerAngles();
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(got[k], 0.0f);
            EXPECT_LT(got[k], 360.0f);
            EXPECT_LT(angleDiff(got[k], c.expect[k]), 2e-3f) << "axis " << k << " of (" << c.set.x << "," << c.set.y << "," << c.set.z << ")";
        }
    }
}

TEST(Transform, EulerRoundTripsGiveTheSameRotation) {
    engine::Random rng(7);
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 e{rng.rangeFloat(-720, 720), rng.rangeFloat(-720, 720), rng.rangeFloat(-720, 720)};
        const glm::quat q = Transform::fromEuler(e);
        const glm::quat back = Transform::fromEuler(Transform::toEuler(q));
        EXPECT_GT(std::abs(glm::dot(q, back)), 1.0f - 1e-5f) << e.x << " " << e.y << " " << e.z;
    }
}

TEST(Transform, WorldValuesFollowTheParentChain) {
    engine::Engine e;
    auto& root = e.createObject("root");
    auto& child = e.createObject("child", &root);
    root.transform.setLocalPosition({1, 2, 3});
    root.transform.setEulerAngles({0, 90, 0});
    child.transform.setLocalPosition({0, 0, 1});
    const glm::vec3 p = child.transform.position();
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);

    child.transform.setPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(child.transform.position()), 0.0f, 1e-5f);
    child.transform.setEulerAngles({0, 30, 0});
    EXPECT_NEAR(child.transform.localEulerAngles().y, 300.0f, 1e-3f);

    // Re-parenting keeps the world pose unless asked otherwise.
    child.setParent(nullptr);
    EXPECT_NEAR(child.transform.eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(glm::length(child.transform.position()), 0.0f, 1e-5f);
}

TEST(Random, RangesKeepTheirBounds) {
    engine::Random rng(1);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = rng.rangeInt(0, 15);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 15);  // upper bound excluded
        sawLow |= v == 0;
        sawHigh |= v == 14;
        const int down = rng.rangeInt(-20, -60);  // first bound included, second excluded
        ASSERT_LE(down, -20);
        ASSERT_GT(down, -60);
        const float f = rng.rangeFloat(30.0f, 500.0f);
        ASSERT_GE(f, 30.0f);
        ASSERT_LE(f, 500.0f);
        const float u = rng.value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(rng.rangeInt(5, 5), 5);
    EXPECT_EQ(rng.rangeFloat(2.0f, 2.0f), 2.0f);

    engine::Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.rangeInt(0, 1000000), b.rangeInt(0, 1000000));
}
