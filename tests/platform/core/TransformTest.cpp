/*
 * Pins down how transforms, active flags and the random source behave. The transform tests build
 * small parent chains in an Engine, change something at one level and read the world values of an
 * object further down. Reading matters as much as writing there: a world matrix is kept once read,
 * so many tests read on purpose before a change and check that the kept value does not survive it.
 * Expected positions are worked out by hand from one convention, that a turn about y takes +z
 * towards +x. Each test makes its own Engine or Random, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Random.h"

using engine::Transform;

namespace {

// The shorter way round the circle between two angles, from 0 to 180. For 359.9999 and 0 the plain
// difference is 359.9999, and the second line turns it into 0.0001.
float angleDiff(float a, float b) {
    float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

}  // namespace

// Fixes the direction of a positive turn: at 90 degrees forward becomes (1, 0, 0), and at -45 it
// is about (-0.71, 0, 0.71). The other expected positions in these tests rest on this sign.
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
    // Whole turns drop out (410 - 360 = 50, 720.5 - 720 = 0.5) and negative angles come up by one
    // turn (-130 + 360 = 230). The last case sits just below zero, next to the edge where 360
    // itself must not be returned.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{0, 410, 0}, {0, 50, 0}},
        {{0, -130, 0}, {0, 230, 0}},      {{0, 360, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},     {{-10, 720.5f, -30}, {350, 0.5f, 330}},
        {{45, 135, 225}, {45, 135, 225}}, {{0, -0.0001f, 0}, {0, 359.9999f, 0}},
    };
    engine::Engine e;
    auto& obj = e.createObject("o");
    // One object serves all the cases, so each set must fully replace the rotation left by the
    // case before.
    for (const Case& c : cases) {
        obj.transform.setEulerAngles(c.set);
        const glm::vec3 got = obj.transform.eulerAngles();
        for (int k = 0; k < 3; ++k) {
            // The range is half open: 0 is allowed, 360 is not. The distance check below cannot
            // see this, as it takes 0 and 360 for the same angle.
            EXPECT_GE(got[k], 0.0f);
            EXPECT_LT(got[k], 360.0f);
            EXPECT_LT(angleDiff(got[k], c.expect[k]), 2e-3f)
                << "axis " << k << " of (" << c.set.x << "," << c.set.y << "," << c.set.z << ")";
        }
    }
}

// Compares rotations, not angles, because different triples of Euler angles can describe the same
// rotation and the one read back need not be the one put in.
TEST(Transform, EulerRoundTripsGiveTheSameRotation) {
    // The fixed seed makes a failing triple come up again on the next run.
    engine::Random rng(7);
    for (int i = 0; i < 500; ++i) {
        const glm::vec3 e{rng.rangeFloat(-720, 720), rng.rangeFloat(-720, 720), rng.rangeFloat(-720, 720)};
        const glm::quat q = Transform::fromEuler(e);
        const glm::quat back = Transform::fromEuler(Transform::toEuler(q));
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product of unit quaternions is the cosine of half the angle between them, so this bound
        // allows about half a degree.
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
    // The quarter turn takes the child's (0, 0, 1) to (1, 0, 0), and the root's (1, 2, 3) is added
    // to that: (2, 2, 3).
    const glm::vec3 p = child.transform.position();
    EXPECT_NEAR(p.x, 2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);

    // From here the child is set in world terms, so the setters have to work back through the
    // root's position and turn to find the local values.
    child.transform.setPosition({0, 0, 0});
    EXPECT_NEAR(glm::length(child.transform.position()), 0.0f, 1e-5f);
    child.transform.setEulerAngles({0, 30, 0});
    // World 30 under a parent turned by 90 is local 30 - 90 = -60, which reads back as 300.
    EXPECT_NEAR(child.transform.localEulerAngles().y, 300.0f, 1e-3f);

    // Re-parenting keeps the world pose unless asked otherwise.
    child.setParent(nullptr);
    EXPECT_NEAR(child.transform.eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(glm::length(child.transform.position()), 0.0f, 1e-5f);
}

TEST(Transform, KeptWorldMatricesFollowLaterChangesAbove) {
    // Each world matrix is read (and so kept) before something above it changes.
    engine::Engine e;
    auto& root = e.createObject("root");
    auto& mid = e.createObject("mid", &root);
    auto& leaf = e.createObject("leaf", &mid);
    auto& other = e.createObject("other");
    leaf.transform.setLocalPosition({0, 0, 1});
    // Asks for the leaf's place in two ways, which must agree after every change. The reads also
    // leave the leaf's matrix kept again, so the next change has something to put out of date.
    auto expectAt = [&](glm::vec3 want, const char* after) {
        const glm::vec3 got = leaf.transform.position();
        // glm matrices are stored by columns, and the fourth column holds the translation.
        const glm::vec3 fromMatrix(leaf.transform.localToWorld()[3]);
        EXPECT_NEAR(glm::length(got - want), 0.0f, 1e-5f) << after;
        EXPECT_NEAR(glm::length(fromMatrix - want), 0.0f, 1e-5f) << after;
    };
    expectAt({0, 0, 1}, "start");
    root.transform.setLocalPosition({0, 5, 0});
    expectAt({0, 5, 1}, "root moved");
    root.transform.setEulerAngles({0, 90, 0});
    // The leaf's offset (0, 0, 1) turns to (1, 0, 0) while the root's height of 5 stays.
    expectAt({1, 5, 0}, "root turned");
    mid.transform.setLocalScale({2, 2, 2});
    expectAt({2, 5, 0}, "middle scaled");
    other.transform.setLocalPosition({10, 0, 0});
    // With false the middle keeps its local values rather than its world pose. Its scale of 2
    // stays, but the old root's turn is gone, so the leaf lands at (10, 0, 0) + (0, 0, 2).
    mid.setParent(&other, false);
    expectAt({10, 0, 2}, "middle moved to another parent");
    other.transform.translate({0, -1, 0});
    expectAt({10, -1, 2}, "new parent moved");
}

TEST(Transform, TurnsReachEveryChildWhetherReadSinceOrNotMovedAwayOrFreed) {
    // A turn marks only the children read since the last change: each of the others is out of
    // date already. Read or unread, moved to another parent or freed, every child is where its
    // parents put it after each turn, and one that left stays out of the old parent's turns.
    engine::Engine e;
    auto& tower = e.createObject("tower");
    auto& other = e.createObject("other");
    other.transform.setLocalPosition({0, 10, 0});
    // The index of a ring is also its height, so a freed ring leaves a null in its place instead
    // of being erased.
    std::vector<engine::GameObject*> rings;
    for (int i = 0; i < 6; ++i) {
        rings.push_back(&e.createObject("ring", &tower));
        rings.back()->transform.setLocalPosition({0, static_cast<float>(i), 1});
    }
    auto& leaf = e.createObject("leaf", rings[1]);
    leaf.transform.setLocalPosition({0, 0, 1});
    // Works out each place from the tower's current yaw, so it serves after any turn. It also
    // reads every ring still on the tower, which makes them all kept before whatever turn comes
    // next.
    auto expectPlaced = [&](const char* after) {
        const float yaw = glm::radians(tower.transform.eulerAngles().y);
        for (std::size_t i = 0; i < rings.size(); ++i) {
            // Freed rings and those moved to another parent no longer follow the tower.
            if (!rings[i] || rings[i]->parent() != &tower) continue;
            const glm::vec3 want{std::sin(yaw), static_cast<float>(i), std::cos(yaw)};
            EXPECT_NEAR(glm::length(glm::vec3(rings[i]->transform.localToWorld()[3]) - want), 0.0f, 1e-5f)
                << after << " ring " << i;
        }
        // The leaf is one unit out from ring 1, which is itself one unit out at height 1, so its
        // radius is 2.
        const glm::vec3 leafWant{2 * std::sin(yaw), 1.0f, 2 * std::cos(yaw)};
        EXPECT_NEAR(glm::length(glm::vec3(leaf.transform.localToWorld()[3]) - leafWant), 0.0f, 1e-5f)
            << after << " leaf";
    };
    // Only ring 0 and the leaf's ring are read between the first turns.
    for (const float turn : {30.0f, 75.0f, 200.0f}) {
        // Taking the stamp counts as a read, so ring 0 is up to date when the turn comes and has
        // to be marked by it.
        const std::uint64_t stamp = rings[0]->transform.worldStamp();
        (void)leaf.transform.localToWorld();
        tower.transform.setEulerAngles({0, turn, 0});
        EXPECT_FALSE(rings[0]->transform.unchangedSince(stamp)) << turn;
    }
    expectPlaced("turns with two rings read");
    // A read ring moves to another parent: the tower's turns leave it be, its new parent's move it.
    (void)rings[2]->transform.localToWorld();
    rings[2]->setParent(&other, false);
    const glm::vec3 moved(rings[2]->transform.localToWorld()[3]);
    tower.transform.setEulerAngles({0, 120, 0});
    // Exact equality is meant: a turn of the former parent must not touch this matrix at all. Ring
    // 2 kept its local (0, 2, 1), so it stands at (0, 12, 1) under the other object.
    EXPECT_EQ(glm::vec3(rings[2]->transform.localToWorld()[3]), moved);
    other.transform.setEulerAngles({0, 90, 0});
    EXPECT_NEAR(glm::length(glm::vec3(rings[2]->transform.localToWorld()[3]) - glm::vec3(1, 12, 0)), 0.0f, 1e-5f);
    // Read rings freed at the end of a frame leave the tower's list; the next turns reach the rest.
    for (int i : {3, 4}) {
        (void)rings[static_cast<std::size_t>(i)]->transform.localToWorld();
        e.destroy(*rings[static_cast<std::size_t>(i)]);
        // Cleared before the step, because the object is freed there and the pointer must not be
        // followed afterwards.
        rings[static_cast<std::size_t>(i)] = nullptr;
    }
    e.step(0.0f);
    tower.transform.setEulerAngles({0, 310, 0});
    expectPlaced("rings freed");
    // The check above has just read all the remaining rings, so this turn has to mark every one of
    // them.
    tower.transform.setEulerAngles({0, 10, 0});
    expectPlaced("all read, turned again");
}

TEST(Transform, StampsTellWhatChanged) {
    // The world stamp changes with any change above or here; the height stamp only with a change
    // of world heights, which turns about the vertical of an upright chain leave alone.
    engine::Engine e;
    auto& tower = e.createObject("tower");
    auto& ring = e.createObject("ring", &tower);
    auto& piece = e.createObject("piece", &ring);
    // Off the axis, so that turns of the tower and the ring really move the piece.
    piece.transform.setLocalPosition({0, 0, 1.6f});
    struct Case {
        const char* change;
        std::function<void()> apply;
        bool moves;
        bool height;
    };
    // The cases run in order on one chain and build on each other: the ring tilted in one is still
    // tilted in those after it. The order therefore decides which height results are right.
    const Case cases[] = {
        {"nothing", [] {}, false, false},
        {"same position written again",
         [&] {
             // The ring has been at zero since it was made, so this write changes nothing and must
             // leave both stamps as they are.
             ring.transform.setLocalPosition({0, 0, 0});
         },
         false, false},
        {"tower turned about the vertical",
         [&] {
             tower.transform.setEulerAngles({0, 40, 0});
         },
         true, false},
        {"ring turned about the vertical",
         [&] {
             ring.transform.setLocalEulerAngles({0, 75, 0});
         },
         true, false},
        {"piece slid sideways",
         [&] {
             piece.transform.setLocalPosition({0.3f, 0, 1.6f});
         },
         true, false},
        {"tower raised",
         [&] {
             tower.transform.setLocalPosition({0, 2, 0});
         },
         true, true},
        {"ring tilted",
         [&] {
             ring.transform.setLocalEulerAngles({10, 75, 0});
         },
         true, true},
        // Under a tilted ring a turn about the piece's own vertical moves it up or down.
        {"piece turned under the tilted ring",
         [&] {
             // The piece's origin stays where it is. Points around it change height, since its
             // vertical now leans with the ring, and the height stamp covers those too.
             piece.transform.setLocalEulerAngles({0, 50, 0});
         },
         true, true},
        {"ring scaled",
         [&] {
             ring.transform.setLocalScale({1, 2, 1});
         },
         true, true},
        {"ring moved to the world", [&] { ring.setParent(nullptr); }, true, true},
    };
    for (const Case& c : cases) {
        // Both stamps are taken afresh for each case, so only the change under test can make them
        // differ.
        const std::uint64_t world = piece.transform.worldStamp();
        const std::uint64_t height = piece.transform.heightStamp();
        c.apply();
        // The question "unchanged since?" is put before new stamps are read, and both ways of
        // asking must give the same answer.
        EXPECT_EQ(!piece.transform.unchangedSince(world), c.moves) << c.change;
        EXPECT_EQ(!piece.transform.heightUnchangedSince(height), c.height) << c.change;
        EXPECT_EQ(piece.transform.worldStamp() != world, c.moves) << c.change;
        EXPECT_EQ(piece.transform.heightStamp() != height, c.height) << c.change;
    }
}

TEST(GameObject, ActiveInHierarchyFollowsFlagsAndParents) {
    engine::Engine e;
    auto& a = e.createObject("a");
    auto& b = e.createObject("b", &a);
    auto& c = e.createObject("c", &b);
    auto& elsewhere = e.createObject("elsewhere");
    EXPECT_TRUE(c.activeInHierarchy());
    a.setActive(false);
    EXPECT_FALSE(b.activeInHierarchy());
    EXPECT_FALSE(c.activeInHierarchy());
    b.setActive(false);
    a.setActive(true);
    EXPECT_TRUE(a.activeInHierarchy());
    // Turning a back on does not touch b's own flag, which was cleared separately.
    EXPECT_FALSE(c.activeInHierarchy());  // b is still off
    c.setParent(&elsewhere);
    EXPECT_TRUE(c.activeInHierarchy());
    elsewhere.setActive(false);
    EXPECT_FALSE(c.activeInHierarchy());
    // Now c hangs directly under a, beside b, and a sibling's flag has no say.
    c.setParent(&a);
    EXPECT_TRUE(c.activeInHierarchy());
    EXPECT_FALSE(b.activeInHierarchy());
}

TEST(Random, RangesKeepTheirBounds) {
    engine::Random rng(1);
    // With 5000 draws from 15 values, missing either end is all but impossible for an even spread,
    // so this catches a range that is one short.
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = rng.rangeInt(0, 15);
        // The assertions in the loop are fatal, so a bad draw stops the test instead of being
        // reported thousands of times.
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
    // An empty range gives back its bound.
    EXPECT_EQ(rng.rangeInt(5, 5), 5);
    EXPECT_EQ(rng.rangeFloat(2.0f, 2.0f), 2.0f);

    // Two generators with the same seed must give the same sequence.
    engine::Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.rangeInt(0, 1000000), b.rangeInt(0, 1000000));
}
