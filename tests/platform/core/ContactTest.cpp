#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

using engine::Engine;
using engine::GameObject;

namespace {

class Touches : public engine::Component {
public:
    void onContact(GameObject& other) override { solid.push_back(other.name); }
    void onTriggerContact(GameObject& other) override { trigger.push_back(other.name); }
    std::vector<std::string> solid;
    std::vector<std::string> trigger;
};

// A ball that moves straight up or down by a fixed amount per fixed tick.
class Mover : public engine::Component {
public:
    explicit Mover(float v) : velocity(v) {}
    void fixedUpdate(float dt) override {
        transform().translate({0, velocity * dt, 0});
        if (auto* shape = gameObject().getComponent<engine::Collider>()) shape->movedBy({0, velocity * dt, 0});
    }
    float velocity;
};

struct Scene {
    Engine e;
    GameObject* ball = nullptr;
    Touches* ballTouches = nullptr;
    Mover* mover = nullptr;

    Scene(float startY, float velocity) {
        ball = &e.createObject("ball");
        ball->transform.setLocalPosition({0, startY, 1.6f});
        engine::addSphereCollider(*ball, 0.3f).mover = true;
        ballTouches = &ball->addComponent<Touches>();
        mover = &ball->addComponent<Mover>(velocity);
    }
    GameObject& platform(const std::string& name, float topY, bool trigger = false, bool oneWay = false) {
        GameObject& p = e.createObject(name);
        p.transform.setLocalPosition({0, topY, 1.6f});
        auto& c = engine::addBoxCollider(p, {1.3f, 0.2f, 1.0f}, {0, -0.1f, 0}, trigger);
        c.oneWay = oneWay;
        p.addComponent<Touches>();
        return p;
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) e.step(Engine::fixedDeltaTime);
    }
};

}  // namespace

TEST(Contacts, OneEnterEventPerTouchForBothObjects) {
    Scene s(3.0f, -5.0f);  // falls 0.1 per tick
    GameObject& stair = s.platform("stair", 2.0f);
    s.run(30);  // passes through the stair, touching it over several ticks
    EXPECT_EQ(s.ballTouches->solid, (std::vector<std::string>{"stair"}));
    EXPECT_EQ(stair.getComponent<Touches>()->solid, (std::vector<std::string>{"ball"}));
    EXPECT_TRUE(s.ballTouches->trigger.empty());

    // Leaving and touching again is a second event.
    s.mover->velocity = 5.0f;
    s.run(40);
    EXPECT_EQ(s.ballTouches->solid.size(), 2u);
}

TEST(Contacts, TriggersGiveTriggerEvents) {
    Scene s(3.0f, -5.0f);
    s.platform("coin", 2.0f, /*trigger=*/true);
    s.run(30);
    EXPECT_TRUE(s.ballTouches->solid.empty());
    EXPECT_EQ(s.ballTouches->trigger, (std::vector<std::string>{"coin"}));
}

TEST(Contacts, OneWayShapesAreTouchedFromAboveOnly) {
    struct Case {
        const char* what;
        float startY;
        float velocity;
        std::size_t events;
    };
    const Case cases[] = {
        {"rising from below passes through", 0.5f, 5.0f, 0},
        {"falling from above lands", 4.0f, -5.0f, 1},
        {"fast fall still lands", 4.0f, -13.0f, 1},
    };
    for (const Case& c : cases) {
        Scene s(c.startY, c.velocity);
        s.platform("chest", 2.0f, false, /*oneWay=*/true);
        s.run(40);
        EXPECT_EQ(s.ballTouches->solid.size(), c.events) << c.what;
    }
    // Up through it, then back down onto it: one landing, on the way down.
    Scene s(0.5f, 6.0f);
    s.platform("chest", 2.0f, false, true);
    s.run(25);  // rises to about 3.5
    EXPECT_TRUE(s.ballTouches->solid.empty());
    s.mover->velocity = -6.0f;
    s.run(25);
    EXPECT_EQ(s.ballTouches->solid.size(), 1u);
}

TEST(Contacts, InactiveAndDestroyedObjectsTakeNoPart) {
    Scene s(3.0f, -5.0f);
    GameObject& hidden = s.platform("hidden", 2.0f);
    hidden.setActive(false);
    GameObject& gone = s.platform("gone", 2.4f, true);
    s.e.destroy(gone);
    s.run(30);
    EXPECT_TRUE(s.ballTouches->solid.empty());
    EXPECT_TRUE(s.ballTouches->trigger.empty());
    EXPECT_EQ(s.e.collisions().colliderCount(), 2);  // the ball and the hidden stair
}

TEST(Contacts, StillShapesTouchOnlyMovers) {
    // Two overlapping still shapes give no event; a mover dropped onto them touches both.
    Scene s(3.0f, -5.0f);
    GameObject& a = s.platform("a", 2.0f);
    GameObject& b = s.platform("b", 2.05f, true);
    s.run(30);
    EXPECT_TRUE(a.getComponent<Touches>()->trigger.empty());
    EXPECT_EQ(a.getComponent<Touches>()->solid, (std::vector<std::string>{"ball"}));
    EXPECT_EQ(b.getComponent<Touches>()->trigger, (std::vector<std::string>{"ball"}));
}

TEST(Contacts, FarShapesRejoinAsTheMoverComesNear) {
    // A stair far above the ball takes no part until the ball climbs near it, and then counts
    // as a fresh touch; one left far below does not report again.
    Scene s(0.5f, 10.0f);
    GameObject& high = s.platform("high", 30.0f);
    s.run(150);  // rises 30 units in 3 s and passes through
    EXPECT_EQ(s.ballTouches->solid, (std::vector<std::string>{"high"}));
    EXPECT_EQ(high.getComponent<Touches>()->solid.size(), 1u);
    s.mover->velocity = 0.0f;
    s.run(10);
    EXPECT_EQ(s.ballTouches->solid.size(), 1u);
}

TEST(Contacts, ShapesFollowTheirObjectsTurn) {
    // A stair piece 1.6 from the axis on a ring turned half round is not under the ball.
    Scene s(3.0f, -5.0f);
    GameObject& ring = s.e.createObject("ring");
    GameObject& piece = s.e.createObject("piece", &ring);
    piece.transform.setLocalPosition({0, 2.0f, 1.6f});
    engine::addBoxCollider(piece, {1.3f, 0.2f, 1.0f}, {0, -0.1f, 0});
    ring.transform.setEulerAngles({0, 180, 0});
    s.run(30);
    EXPECT_TRUE(s.ballTouches->solid.empty());
    for (auto shape : {engine::ShapeType::Cylinder, engine::ShapeType::ConvexHull}) {
        Scene t(3.0f, -5.0f);
        GameObject& floor = t.e.createObject("floor");
        floor.transform.setLocalPosition({0, 1.0f, 0});
        if (shape == engine::ShapeType::Cylinder)
            engine::addCylinderCollider(floor, 2.5f, 0.2f);
        else
            engine::addHullCollider(floor, {{-2, -0.1f, -2},
                                            {2, -0.1f, -2},
                                            {2, -0.1f, 2},
                                            {-2, -0.1f, 2},
                                            {-2, 0.1f, -2},
                                            {2, 0.1f, -2},
                                            {2, 0.1f, 2},
                                            {-2, 0.1f, 2}});
        t.run(30);
        EXPECT_EQ(t.ballTouches->solid, (std::vector<std::string>{"floor"}));
    }
}

TEST(Contacts, FarShapesThatMoveOrTurnAreSeenWhereTheyAre) {
    // Shapes far from the ball are passed over while their heights stay as they were; a far one
    // brought down to the ball, or turned while far and then reached, is touched where it is.
    {
        Scene s(3.0f, 0.0f);  // a ball standing still at 3
        GameObject& holder = s.e.createObject("holder");
        GameObject& piece = s.e.createObject("lowered", &holder);
        piece.transform.setLocalPosition({0, 30.0f, 1.6f});
        engine::addBoxCollider(piece, {1.3f, 0.2f, 1.0f}, {0, -0.1f, 0});
        s.run(20);
        EXPECT_TRUE(s.ballTouches->solid.empty());
        holder.transform.setLocalPosition({0, -26.9f, 0});  // the piece's top now at 3.1
        s.run(2);
        EXPECT_EQ(s.ballTouches->solid, (std::vector<std::string>{"lowered"}));
    }
    for (const float turn : {0.0f, 180.0f}) {
        Scene s(0.5f, 10.0f);  // rising 0.2 a tick
        GameObject& tower = s.e.createObject("tower");
        GameObject& piece = s.e.createObject("high", &tower);
        piece.transform.setLocalPosition({0, 20.0f, 1.6f});
        engine::addBoxCollider(piece, {1.3f, 0.2f, 1.0f}, {0, -0.1f, 0});
        s.run(5);  // parked far above
        tower.transform.setEulerAngles({0, turn, 0});
        s.run(120);  // rises past 20
        EXPECT_EQ(s.ballTouches->solid.size(), turn == 0.0f ? 1u : 0u) << "turned " << turn;
    }
}

TEST(Contacts, SwitchedOffShapesTouchOnceSwitchedOn) {
    // A coin overlapping a still ball, first on an object that is off, then switched on by its
    // own flag or by moving it under an active parent; and a shape of its own switched off.
    for (const char* how : {"flag", "parent", "enabled"}) {
        Scene s(3.0f, 0.0f);
        GameObject& off = s.e.createObject("off");
        GameObject& coin = s.e.createObject("coin", &off);
        coin.transform.setLocalPosition({0, 3.0f, 1.6f});
        auto& shape = engine::addSphereCollider(coin, 0.2f, true);
        if (std::string(how) == "enabled")
            shape.enabled = false;
        else
            off.setActive(false);
        s.run(10);
        EXPECT_TRUE(s.ballTouches->trigger.empty()) << how;
        if (std::string(how) == "flag") off.setActive(true);
        if (std::string(how) == "parent") coin.setParent(&s.e.createObject("on"));
        if (std::string(how) == "enabled") shape.enabled = true;
        s.run(2);
        EXPECT_EQ(s.ballTouches->trigger, (std::vector<std::string>{"coin"})) << how;
    }
}

TEST(Contacts, MoversTouchEachOther) {
    // A second mover rising into the falling ball: one touch each, whichever way round.
    Scene s(3.0f, -5.0f);
    GameObject& other = s.e.createObject("other");
    other.transform.setLocalPosition({0, 1.0f, 1.6f});
    engine::addSphereCollider(other, 0.3f).mover = true;
    auto& touches = other.addComponent<Touches>();
    other.addComponent<Mover>(5.0f);
    s.run(30);
    EXPECT_EQ(s.ballTouches->solid, (std::vector<std::string>{"other"}));
    EXPECT_EQ(touches.solid, (std::vector<std::string>{"ball"}));
}

// A fall of any speed lands on what lies in its path: a mover that moves more than half its size
// in a tick is stopped where it first strikes a solid shape, and it is touched once. A trigger,
// or a one-way shape met on the way up, is passed.
TEST(Contacts, AFastMoverIsStoppedAtTheFirstSolidShapeOnItsPath) {
    struct Case {
        const char* name;
        float velocity;  // units per second; a tick is 0.02 s, the ball 0.6 across, the slab 0.2
        bool trigger, oneWay;
        bool touched;
    } cases[] = {
        {"0.15 a tick, found by the contact test", -7.5f, false, false, true},
        {"0.3 a tick, the most that is not swept", -15.0f, false, false, true},
        {"0.32 a tick, the least that is", -16.0f, false, false, true},
        {"0.9 a tick, past the slab and the ball", -45.0f, false, false, true},
        {"3 a tick", -150.0f, false, false, true},
        {"a one-way platform from above", -150.0f, false, true, true},
        {"a one-way platform from below", 150.0f, false, true, false},
        {"a trigger", -150.0f, true, false, false},
    };
    for (const Case& c : cases) {
        const bool up = c.velocity > 0;
        Scene s(up ? -6.0f : 10.0f, c.velocity);
        s.platform("slab", 2.0f, c.trigger, c.oneWay);
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 300 && s.ballTouches->solid.empty(); ++i) {
            s.run(1);
            lowest = std::min(lowest, s.ball->transform.position().y);
            highest = std::max(highest, s.ball->transform.position().y);
        }
        EXPECT_EQ(!s.ballTouches->solid.empty(), c.touched) << c.name;
        if (c.touched) {
            EXPECT_EQ(s.ballTouches->solid, (std::vector<std::string>{"slab"})) << c.name;
            // On the slab's top (2.0) with its 0.3 radius, set in no deeper than one small step.
            EXPECT_LE(s.ball->transform.position().y, 2.3f) << c.name;
            EXPECT_GE(s.ball->transform.position().y, 2.3f - 0.3f) << c.name;
        } else {
            EXPECT_TRUE(up ? highest > 3.0f : lowest < 1.0f) << c.name;  // went on through
        }
    }
}

TEST(Contacts, EveryShapeOfATallStackIsTouchedInTurnOnTheWayUpAndDown) {
    // The parked shapes wake one band at a time as the ball's reach comes to them, above it on
    // the way up and below it on the way down: none is missed or touched twice on one pass.
    Scene s(0.5f, 10.0f);
    constexpr int kPlatforms = 150;
    std::vector<std::string> upward;
    for (int i = 0; i < kPlatforms; ++i) {
        upward.push_back("p" + std::to_string(i));
        s.platform(upward.back(), 3.0f + 2.0f * static_cast<float>(i));
    }
    s.run(155);  // 31 units in 3.1 s: past the first 15
    ASSERT_EQ(s.ballTouches->solid.size(), 15u);
    s.run(1400);  // past the top one
    EXPECT_EQ(s.ballTouches->solid, upward);
    s.ballTouches->solid.clear();
    s.mover->velocity = -10.0f;
    s.run(1600);  // back below the lowest
    const std::vector<std::string> downward(upward.rbegin(), upward.rend());
    EXPECT_EQ(s.ballTouches->solid, downward);
}

TEST(Contacts, TrimmedStacksAndCatchersThatFollowTheClimbAreTouchedInTurn) {
    // A climb as a tall run plays it: once the ball is ten platforms up, each platform it touches
    // frees the lowest one, more than half of them in all, so the emptied places are packed along
    // the way; catchers below follow the lowest platform up each time. On the way down the ball
    // meets what is left, then every catcher where it now is: one, as many as are let stay
    // watched, and one more.
    for (const int catchers : {1, 16, 17}) {
        Scene s(0.5f, 10.0f);
        constexpr int kPlatforms = 160;
        std::vector<GameObject*> stack;
        std::vector<std::string> upward;
        for (int i = 0; i < kPlatforms; ++i) {
            upward.push_back("p" + std::to_string(i));
            stack.push_back(&s.platform(upward.back(), 3.0f + 2.0f * static_cast<float>(i)));
        }
        std::vector<GameObject*> below;
        for (int k = 0; k < catchers; ++k)
            below.push_back(&s.platform("c" + std::to_string(k), -5.0f - 0.5f * static_cast<float>(k)));
        std::size_t lowest = 0;
        std::size_t seen = 0;
        for (int tick = 0; tick < 1700; ++tick) {
            s.run(1);
            for (; seen < s.ballTouches->solid.size(); ++seen) {
                if (seen + 1 < 10) continue;
                const float y = stack[lowest]->transform.position().y;
                s.e.destroy(*stack[lowest++]);
                for (int k = 0; k < catchers; ++k)
                    below[static_cast<std::size_t>(k)]->transform.setLocalPosition(
                        {0, y - 1.0f - 0.5f * static_cast<float>(k), 1.6f});
            }
        }
        ASSERT_EQ(s.ballTouches->solid, upward) << catchers << " catchers";
        ASSERT_GT(lowest, static_cast<std::size_t>(kPlatforms / 2));
        s.ballTouches->solid.clear();
        s.mover->velocity = -10.0f;
        s.run(2000);
        std::vector<std::string> downward(upward.rbegin(), upward.rend() - static_cast<std::ptrdiff_t>(lowest));
        for (int k = 0; k < catchers; ++k) downward.push_back("c" + std::to_string(k));
        EXPECT_EQ(s.ballTouches->solid, downward) << catchers << " catchers";
    }
}
