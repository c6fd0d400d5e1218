#include <vector>

#include "actors/Rotation.h"
#include "data/LocalDBManager.h"
#include "platform/core/MeshRenderer.h"
#include "support/SceneFixture.h"

using RingAndDragTest = SceneFixture;

TEST_F(RingAndDragTest, DragMapsTheDistanceFromThePressToTheYaw) {
    start();
    tick();
    pressStart();
    engine::Input& in = engine->input();
    const float w = in.screenWidth;
    sc().Cylinder->transform.setEulerAngles({0, 100, 0});
    struct Step {
        float x;
        float yaw;
    };
    // Pressed at the left edge: the full width lowers the yaw by the rotation speed (250).
    in.press(0.0f);
    frames(1);
    EXPECT_NEAR(towerYaw(), 100.0f, 1e-3f);
    const Step steps[] = {{w / 2, 100 - 125 + 360}, {w, 100 - 250 + 360}, {0.0f, 100}, {w / 4, 100 - 62.5f}};
    for (const Step& s : steps) {
        in.moveTo(s.x);
        frames(1);
        EXPECT_NEAR(towerYaw(), s.yaw, 1e-2f) << s.x;
    }
    frames(5);  // holding still keeps it
    EXPECT_NEAR(towerYaw(), 37.5f, 1e-2f);
    // A held finger owns the turn: a turn made by anything else is undone on the next frame.
    sc().Cylinder->transform.setEulerAngles({0, 200, 0});
    frames(1);
    EXPECT_NEAR(towerYaw(), 37.5f, 1e-2f);
    in.release();
    frames(1);
    in.moveTo(w);
    frames(1);
    EXPECT_NEAR(towerYaw(), 37.5f, 1e-2f);  // released: the tower stays
}

TEST_F(RingAndDragTest, TheScreenWidthIsReadOnceAndPausedOrFinishedRunsIgnoreTheFinger) {
    start();
    tick();
    pressStart();
    engine::Input& in = engine->input();
    in.screenWidth = 2160.0f;  // a later resize does not change the drag scale
    sc().Cylinder->transform.setEulerAngles({0, 0, 0});
    in.press(0.0f);
    frames(1);
    in.moveTo(540.0f);
    frames(1);
    EXPECT_NEAR(towerYaw(), 360.0f - 125.0f, 1e-2f);
    in.release();
    frames(1);

    LocalDBManager::paused = true;
    in.press(0.0f);
    frames(1);
    LocalDBManager::paused = false;
    in.moveTo(1080.0f);
    frames(1);
    // The press came while paused and was not registered: the drag still runs from the last one.
    EXPECT_NEAR(towerYaw(), 360.0f - 250.0f, 1e-2f);
    in.release();
    frames(1);
    sc().finish = true;
    in.press(0.0f);
    frames(1);
    in.moveTo(500.0f);
    frames(1);
    EXPECT_NEAR(towerYaw(), 360.0f - 250.0f, 1e-2f);
}

// A fast flick spans few frames: the finger went down before the first of them, and may move and
// lift within the last. Each case is a list of frames; in each the finger is pressed at `down`
// (if not negative), moved to `x`, and lifted if `lift` is set, before the frame runs.
TEST_F(RingAndDragTest, AFlickIsMeasuredFromTheTouchDownToTheLift) {
    start();
    tick();
    pressStart();
    engine::Input& in = engine->input();
    const float w = in.screenWidth;
    struct Frame {
        float down;
        float x;
        bool lift;
        float yaw;  // the tower's yaw after the frame, from 100 at the press
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"out and back in three frames",
         {{w / 2, w * 0.6f, false, 75.0f}, {-1, w * 0.8f, false, 25.0f}, {-1, w / 2, true, 100.0f}}},
        {"down, across and up within one frame", {{0.0f, w / 2, true, 100 - 125 + 360}}},
        {"the last stretch before the lift counts", {{w / 4, w / 4, false, 100.0f}, {-1, w / 2, true, 100 - 62.5f}}},
        {"a tap turns nothing", {{w / 3, w / 3, true, 100.0f}}},
    };
    for (const Case& c : cases) {
        sc().Cylinder->transform.setEulerAngles({0, 100, 0});
        for (const Frame& f : c.frames) {
            if (f.down >= 0.0f) in.press(f.down);
            in.moveTo(f.x);
            if (f.lift) in.release();
            frames(1);
            EXPECT_NEAR(towerYaw(), f.yaw, 1e-2f) << c.what;
        }
        ASSERT_FALSE(in.pointerHeld) << c.what;
        frames(1);
    }

    // A press the drag never saw go down (it came while the run was held) turns nothing when it
    // lifts, though the finger moved: that release belongs to whatever the finger pressed.
    sc().Cylinder->transform.setEulerAngles({0, 100, 0});
    LocalDBManager::paused = true;
    in.press(0.0f);
    frames(1);
    LocalDBManager::paused = false;
    in.moveTo(w / 2);
    in.release();
    frames(1);
    EXPECT_NEAR(towerYaw(), 100.0f, 1e-2f);
}

TEST_F(RingAndDragTest, RingsDrawTheirSmallCoinAndTurnOnlyWhenMadeToRotate) {
    // Over many rings about one in fifteen shows its small coin, within the piece's width.
    int shown = 0;
    int rings = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        TearDown();
        SetUp();
        GameConfig c;
        c.seed = seed;
        start(c);
        tick(2);  // rings made at the controller's scene start start on the next frame
        for (const auto& r : sc().stairlist) {
            ++rings;
            engine::GameObject* coin = r->find("smallCoin");
            if (!coin->activeSelf()) continue;
            ++shown;
            EXPECT_LE(std::abs(coin->transform.localPosition().x), 0.42f);
        }
    }
    EXPECT_GT(shown, rings / 40);
    EXPECT_LT(shown, rings / 6);

    engine::GameObject& r = ring(0);
    auto* base = r.getComponent<StairBase>();
    const float before = r.transform.localEulerAngles().y;
    tick(10);
    EXPECT_NEAR(r.transform.localEulerAngles().y, before, 1e-3f);
    base->SetRotate();
    EXPECT_GE(base->rotSpeed, 80.0f);
    EXPECT_LE(base->rotSpeed, 150.0f);
    EXPECT_EQ(base->stair->getComponent<engine::MeshRenderer>()->material.color, engine::Color::rgb255(255, 157, 0));
    EXPECT_EQ(base->tube->getComponent<engine::MeshRenderer>()->material.color, engine::Color::rgb255(255, 202, 100));
    tick(10);
    const float turned = std::fmod(r.transform.localEulerAngles().y - before + 720.0f, 360.0f);
    EXPECT_NEAR(turned, base->rotSpeed * 0.2f, 0.05f);
}
