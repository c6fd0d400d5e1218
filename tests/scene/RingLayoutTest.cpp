// The ring layout at both ends of the ball's allowed launch speeds (the registry's 12.5 and the
// remote default 13.5): a bounce clears the next ring, only the next ring can knock the ball
// back, and the VS chest's platform is reached from the top ring alone.

#include <cmath>

#include "actors/BallFlight.h"
#include "actors/HumanPlayer.h"
#include "actors/RingLayout.h"
#include "actors/Stair.h"
#include "data/Tunables.h"
#include "levels/GameType.h"
#include "levels/LevelCurve.h"
#include "scene/Templates.h"
#include "support/SceneFixture.h"

using namespace ringlayout;

namespace {

const tunables::Tunable& kLaunch = *tunables::find("ballSpeed");
const float kSpeeds[] = {static_cast<float>(kLaunch.min), static_cast<float>(kLaunch.max)};

}  // namespace

class RingLayoutTest : public SceneFixture {
protected:
    void turnRing(engine::GameObject& r, float yaw) { r.transform.setLocalEulerAngles({0.0f, yaw, 0.0f}); }
    float ringYaw(engine::GameObject& r) { return r.transform.localEulerAngles().y; }

    struct Rise {
        float peakBottom = -1e9f;
        float launchBottom = 0.0f;  // where the landing left the ball's bottom
        bool knocked = false;       // struck from below: the speed jumped to the knock-back
    };
    // From a landing on `from`, ticks until the ball starts to fall or is knocked back.
    Rise riseFrom(engine::GameObject& from) {
        Rise r;
        EXPECT_GT(landOn(from), 0);
        r.launchBottom = ballY() - kBallRadius;
        for (int i = 0; i < 60; ++i) {
            const float before = ball().speed;
            tick();
            r.peakBottom = std::max(r.peakBottom, ballY() - kBallRadius);
            if (ball().speed == -1.0f && before > 0.0f) r.knocked = true;
            if (ball().speed <= 0.0f) break;
        }
        return r;
    }
};

TEST_F(RingLayoutTest, ABounceClearsTheNextRingAndOnlyTheNextRingCanKnockTheBallBack) {
    for (float speed : kSpeeds) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        start();
        frames(2);
        ball().ballSpeed = speed;
        engine::GameObject& from = ring(4);
        engine::GameObject& next = ring(5);
        engine::GameObject& twoAbove = ring(6);
        const float base = ringYaw(from);

        // The next ring out of the way, the one after it right over the ball.
        turnRing(next, base + 90.0f);
        turnRing(twoAbove, base);
        const Rise clear = riseFrom(from);
        EXPECT_FALSE(clear.knocked);
        EXPECT_NEAR(clear.peakBottom - clear.launchBottom, ballflight::bounceRise(speed), 1e-3f);
        EXPECT_GT(clear.peakBottom, next.transform.position().y + 0.9f);  // well above the next piece
        // The ball's top stays under the piece two rings up.
        EXPECT_LT(clear.peakBottom + 2 * kBallRadius, twoAbove.transform.position().y - kStairThickness);
        EXPECT_FALSE(stairOf(twoAbove).getComponent<Stair>()->finished);

        // The next ring over the ball: it knocks the ball back.
        turnRing(next, base);
        tick(60);
        EXPECT_TRUE(riseFrom(from).knocked);
    }
}

// The clearance the level layout is built on: a stair turned just past it from the ball's
// column lets the ball rise by, one just short of it knocks the ball back.
TEST_F(RingLayoutTest, AStairJustPastTheBallClearanceLetsTheBallRiseAndOneJustShortKnocksIt) {
    for (float speed : kSpeeds) {
        for (float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(std::to_string(speed) + (side > 0 ? " left" : " right"));
            TearDown();
            SetUp();
            start();
            frames(2);
            ball().ballSpeed = speed;
            engine::GameObject& from = ring(4);
            engine::GameObject& next = ring(5);
            const float base = ringYaw(from);
            turnRing(ring(6), base + 90.0f);
            turnRing(next, base + side * (kBallClearance + 0.3f));
            EXPECT_FALSE(riseFrom(from).knocked);
            tick(60);
            turnRing(next, base + side * (kBallClearance - 0.3f));
            EXPECT_TRUE(riseFrom(from).knocked);
        }
    }
}

TEST_F(RingLayoutTest, TheChestPlatformIsReachedFromTheTopRingAndNotFromTheOneBelow) {
    for (float speed : kSpeeds) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        GameConfig c;
        c.mode = Multi;
        // The chest is built for the launch speed the ball takes at the same scene start.
        LocalDBManager::ballSpeed = speed;
        start(c);
        frames(2);
        ball().ballSpeed = speed;
        const int n = sc().maxcount;
        engine::GameObject& top = ring(n - 1);
        engine::GameObject& below = ring(n - 2);
        engine::GameObject& platform = *sc().chest->find("stair");
        const float platformTop = platform.transform.position().y;
        EXPECT_NEAR(platformTop, top.transform.position().y + ballflight::chestPlatformAboveTopRing(speed), 1e-4f);

        // As if every ring under these two had been climbed.
        sc().colCount = n - 2;
        // From the ring below the top, with the top ring turned away: short of the platform.
        turnRing(top, ringYaw(below) + 90.0f);
        const Rise low = riseFrom(below);
        EXPECT_LT(low.peakBottom, platformTop - 0.5f);
        tick(80);
        EXPECT_FALSE(platform.getComponent<Stair>()->finished);
        EXPECT_FALSE(sc().finish);

        // From the top ring: up past the platform and down onto it, the landing that wins.
        const Rise high = riseFrom(top);
        EXPECT_GT(high.peakBottom, platformTop + 0.5f);
        for (int i = 0; i < 120 && !sc().finish; ++i) tick();
        EXPECT_TRUE(platform.getComponent<Stair>()->finished);
        EXPECT_TRUE(sc().finish);
        EXPECT_TRUE(sc().successFinish);
    }
}

// The level layout's least step leaves the next stair clear of the ball's rise even when the
// player's landing is two and a half of a person's aim errors off the stair's middle.
TEST(RingLayout, TheLeastStepOfTheLevelsClearsTheBallWithRoomForAMiss) {
    EXPECT_GE(static_cast<float>(kMinStep) - 2.5f * HumanPlayer::kAimErrorSigma, kBallClearance);
    // The clearance is the geometry's: the ball's side meets the stair's edge there.
    const float edge = std::asin((kStairWidth / 2.0f + kBallRadius) / kStairRadius) * 180.0f / 3.14159265f;
    EXPECT_NEAR(kBallClearance, edge, 0.05f);
    EXPECT_GT(kFirstRingTurn, kBallClearance);
}

// The allowed launch speeds end where the layout stops holding: a little faster than the top
// and the ball's top reaches the stair two rings up; the chest platform keeps half a ring's
// spacing from both bounces that could reach it, at any speed.
TEST(RingLayoutRange, TheTopLaunchSpeedIsTheLastAtWhichOnlyTheNextRingCanKnockTheBallBack) {
    EXPECT_NEAR(ballflight::bounceRise(12.5f), 3.0f, 1e-4f);
    EXPECT_NEAR(ballflight::bounceRise(13.5f), 3.51f, 1e-4f);
    EXPECT_GT(ballflight::ringTwoClearance(static_cast<float>(kLaunch.max)), 0.0f);
    EXPECT_LT(ballflight::ringTwoClearance(static_cast<float>(kLaunch.max) + 0.1f), 0.0f);
    EXPECT_GE(ballflight::nextRingClearance(static_cast<float>(kLaunch.min)), 1.0f - 1e-4f);
    for (float v : kSpeeds) {
        const float platform = ballflight::chestPlatformAboveTopRing(v);
        EXPECT_NEAR(ballflight::bounceRise(v) - platform, 1.0f, 1e-5f);
        EXPECT_NEAR(platform - (ballflight::bounceRise(v) - ballflight::kRingSpacing), 1.0f, 1e-5f);
    }
}
