// The first run's hint follows the run's own ball: it says when to turn (the ball above a stair
// it has not landed on) and which way, and a finger that follows it lines the stair up.

#include <cmath>

#include "actors/RingLayout.h"
#include "actors/Stair.h"
#include "platform/core/Ui.h"
#include "screens/MenuLooks.h"
#include "support/SceneFixture.h"

class ClimbHintTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        start();
        tick();
        pressStart();  // the first press ever shows the hint
    }
    SlideHint& hint() { return *sc().slideTutorial->getComponent<SlideHint>(); }
    void turnTower(float by) {
        const glm::vec3 e = sc().Cylinder->transform.eulerAngles();
        sc().Cylinder->transform.setEulerAngles({e.x, e.y + by, e.z});
    }
    // The ball hung at a height over the ring's stair (or where it would be), still.
    void hangBall(engine::GameObject& r, float above) {
        placeBall(r.transform.position().y + ringlayout::kBallRadius + above, 0.0f);
    }
};

TEST_F(ClimbHintTest, TheCueIsTheStairUnderTheBallThatItHasNotLandedOnAndTheTurnThatBringsItThere) {
    ASSERT_TRUE(sc().slideTutorial->activeSelf());
    engine::GameObject& r = ring(3);
    for (float off : {40.0f, -40.0f, 5.0f, 150.0f, -170.0f}) {
        SCOPED_TRACE(off);
        alignUnder(r);
        turnTower(off);
        hangBall(r, 1.0f);
        const std::optional<SlideHint::Cue> cue = SlideHint::cueOf(sc());
        ASSERT_TRUE(cue);
        EXPECT_TRUE(cue->high);
        EXPECT_NEAR(cue->turn, -off, 0.05f);
        // Making that turn puts the stair right under the ball.
        turnTower(cue->turn);
        EXPECT_NEAR(SlideHint::cueOf(sc())->turn, 0.0f, 0.05f);
    }

    // Below that stair's top the ball is over the ring under it; once landed on, a stair is no cue.
    stairOf(ring(2)).getComponent<Stair>()->finished = true;
    hangBall(r, -0.01f);
    EXPECT_FALSE(SlideHint::cueOf(sc())->high);
    hangBall(r, 0.0f);
    EXPECT_TRUE(SlideHint::cueOf(sc())->high) << "level with the stair's top counts as over it";
    stairOf(r).getComponent<Stair>()->finished = true;
    hangBall(r, 1.0f);
    EXPECT_FALSE(SlideHint::cueOf(sc())->high);
}

TEST_F(ClimbHintTest, AFingerThatFollowsTheHintTurnsTheStairUnderTheBallAndTheHintThenHoldsStill) {
    engine::GameObject& r = ring(3);
    engine::Input& in = engine->input();
    for (float off : {70.0f, -70.0f}) {
        SCOPED_TRACE(off);
        alignUnder(r);
        turnTower(off);
        float x = in.screenWidth / 2.0f;
        in.press(x);
        bool linedUp = false;
        for (int i = 0; i < 240 && !linedUp; ++i) {
            hangBall(r, 1.0f);
            frames(1);
            ASSERT_TRUE(hint().cue() && hint().cue()->high);
            linedUp = std::abs(hint().cue()->turn) <= SlideHint::kLinedUp;
            // The finger moves the way the hint's finger swipes, a little each frame.
            const float shown = hint().finger->anchoredPosition.x;
            if (!linedUp && std::abs(shown) > 1.0f) x += shown > 0.0f ? 2.0f : -2.0f;
            in.moveTo(x);
            if (i == 20) {
                EXPECT_GT(std::abs(shown), 20.0f) << "the finger swipes out while the stair is away";
                EXPECT_EQ(shown > 0.0f, off > 0.0f) << "towards the side that turns the stair back";
            }
        }
        EXPECT_TRUE(linedUp);
        in.release();
        hangBall(r, 1.0f);
        frames(1);
        const float held = hint().finger->anchoredPosition.x;
        EXPECT_EQ(hint().tip->color, engine::Color::rgb255(63, 166, 92)) << "green once lined up";
        for (int i = 0; i < 10; ++i) {
            hangBall(r, 1.0f);
            frames(1);
        }
        EXPECT_EQ(hint().finger->anchoredPosition.x, held);
    }

    // While the ball is low, over a stair it has landed on, the finger goes back to rest.
    stairOf(ring(2)).getComponent<Stair>()->finished = true;
    for (int i = 0; i < 60; ++i) {
        hangBall(r, -0.5f);
        frames(1);
    }
    EXPECT_FALSE(hint().cue()->high);
    EXPECT_LT(std::abs(hint().finger->anchoredPosition.x), 1.0f);
}
