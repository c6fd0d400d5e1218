#include "actors/MultiStairBottom.h"
#include "actors/Stair.h"
#include "data/LocalDBManager.h"
#include "platform/core/Animator.h"
#include "platform/core/AudioSource.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "support/SceneFixture.h"

namespace {

std::string steadyLevel(int rings) {
    std::string line;
    for (int i = 0; i < rings; ++i) line += (i ? "," : "") + std::to_string(90 * (i % 4));
    return line;
}

int bounceSounds(Ball& b) { return b.gameObject().getComponent<engine::AudioSource>()->playCount; }

}  // namespace

class BallTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        start({}, {steadyLevel(25)});
        tick();
    }
    // Ticks while the ball rises; returns the number of ticks and the height gained.
    std::pair<int, float> riseFrom(float speed) {
        placeBall(300.0f, speed);  // in the open, above the rings and the coins
        int ticks = 0;
        const float from = ballY();
        while (ball().speed > 0.0f && ticks < 1000) {
            tick();
            ++ticks;
        }
        return {ticks, ballY() - from};
    }
};

TEST_F(BallTest, BouncesLastAsLongAndRiseAsHighAsTheirLaunchSpeedGives) {
    struct Case {
        float speed;
        int ticks;
        float rise;
    };
    const Case cases[] = {{12.5f, 25, 3.0f}, {13.5f, 27, 3.51f}};
    for (const Case& c : cases) {
        const auto [ticks, rise] = riseFrom(c.speed);
        EXPECT_EQ(ticks, c.ticks) << c.speed;
        EXPECT_NEAR(rise, c.rise, 0.01f) << c.speed;
    }
    EXPECT_FLOAT_EQ(ball().ballSpeed, 12.5f);  // copied from the registry at scene start
}

TEST_F(BallTest, LandingOnAStairLaunchesItCountsOnceAndReactsEveryTime) {
    engine::GameObject& r = ring(0);
    auto& stair = *stairOf(r).getComponent<Stair>();
    ASSERT_GT(landOn(r), 0);
    EXPECT_FLOAT_EQ(ball().speed, 12.5f);
    EXPECT_TRUE(stair.finished);
    EXPECT_EQ(sc().colCount, 1);
    EXPECT_EQ(bounceSounds(ball()), 1);
    EXPECT_EQ(stairOf(r).getComponent<engine::MeshRenderer>()->material.color, engine::Color::rgb255(63, 166, 92));
    EXPECT_EQ(r.getComponent<engine::Animator>()->state, "test_jump_stair");

    tick(40);  // away and back down onto the same piece
    ASSERT_GT(landOn(r), 0);
    EXPECT_EQ(sc().colCount, 1);
    EXPECT_EQ(bounceSounds(ball()), 2);
    EXPECT_EQ(stair.particle->getComponent<engine::ParticleEffect>()->playCount, 2);
    EXPECT_EQ(r.getComponent<engine::Animator>()->playCount, 2);
}

TEST_F(BallTest, AStairStruckFromBelowKnocksTheBallDown) {
    engine::GameObject& r = ring(2);
    alignUnder(r);
    placeBall(r.transform.position().y - 0.6f, 12.0f);
    int ticks = 0;
    while (ball().speed > 0.0f && ticks++ < 20) tick();
    EXPECT_FLOAT_EQ(ball().speed, -1.0f);
    EXPECT_EQ(sc().colCount, 0);
    EXPECT_EQ(bounceSounds(ball()), 0);
    EXPECT_FALSE(stairOf(r).getComponent<Stair>()->finished);
    tick();
    EXPECT_FLOAT_EQ(ball().speed, -1.5f);  // and keeps falling from there
}

TEST_F(BallTest, EqualHeightsCountAsALanding) {
    engine::GameObject& r = ring(1);
    alignUnder(r);
    placeBall(r.transform.position().y, 0.0f);
    ball().onContact(stairOf(r));
    EXPECT_EQ(sc().colCount, 1);
    EXPECT_FLOAT_EQ(ball().speed, 12.5f);
}

TEST_F(BallTest, AMenuBallBouncesButCountsNothing) {
    ball().isMenu = true;
    engine::GameObject& r = ring(0);
    ASSERT_GT(landOn(r), 0);
    EXPECT_TRUE(stairOf(r).getComponent<Stair>()->finished);
    EXPECT_EQ(sc().colCount, 0);
    EXPECT_EQ(bounceSounds(ball()), 0);
    ball().onContact(*sc().MultiStair);
    EXPECT_EQ(bounceSounds(ball()), 1);  // the safety floor still sounds
}

TEST_F(BallTest, TheSafetyFloorBouncesThreeTimesThenBreaks) {
    pressStart();
    engine::ObjectRef floorObject = sc().MultiStair;
    auto* floor = floorObject->getComponent<MultiStairBottom>();
    auto* mesh = floorObject->getComponent<engine::MeshRenderer>();
    auto* badge = sc().secureBar->gameObject().getComponent<engine::Image>();
    sc().Cylinder->transform.setEulerAngles({0, 45, 0});  // no stair over the ball
    placeBall(0.6f, -3.0f);
    const engine::Color looks[] = {engine::Color::rgb255(255, 147, 7), engine::Color::rgb255(255, 76, 7)};
    int contacts = 0;
    for (int t = 0; t < 400 && contacts < 3; ++t) {
        tick();
        if (!floorObject) {
            ++contacts;                            // the third contact took the floor away
            EXPECT_FLOAT_EQ(ball().speed, 12.5f);  // it still bounced
            break;
        }
        if (floor->contacts() == contacts) continue;
        contacts = floor->contacts();
        EXPECT_FLOAT_EQ(ball().speed, 12.5f) << "bounce " << contacts;  // launched on every contact
        if (contacts <= 2) {
            EXPECT_EQ(mesh->material.color, looks[contacts - 1]);
        }
    }
    EXPECT_EQ(contacts, 3);
    EXPECT_FALSE(floorObject);
    EXPECT_EQ(badge->color, engine::Color::grey());
    EXPECT_EQ(bounceSounds(ball()), 3);
}

TEST_F(BallTest, TheFinisherEndsTheRunInFailure) {
    placeBall(sc().finisher->transform.position().y + 0.5f, -5.0f);
    tick(5);
    EXPECT_TRUE(sc().finish);
    EXPECT_FALSE(sc().successFinish);
}

TEST_F(BallTest, TheTopRingLaunchesTheFinalRiseAndItsEndIsASuccess) {
    engine::GameObject& top = ring(24);
    ASSERT_TRUE(top.getComponent<StairBase>()->last);
    ASSERT_GT(landOn(top), 0);
    EXPECT_FLOAT_EQ(ball().ballSpeed, 12.0f);
    EXPECT_TRUE(sc().fountainWin->activeSelf());
    EXPECT_TRUE(ball().trails->activeSelf());
    EXPECT_TRUE(ball().lastAudio->activeSelf());
    EXPECT_EQ(ball().lastAudio->getComponent<engine::AudioSource>()->playCount, 1);  // sounds on activation
    const float from = ballY();
    int ticks = 0;
    while (!sc().finish && ticks < 500) {
        tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 343);
    EXPECT_NEAR(ballY() - from, 41.0f, 0.5f);
    EXPECT_TRUE(sc().successFinish);
    const float held = ball().speed;
    EXPECT_LE(held, 0.0f);
    tick(10);
    EXPECT_FLOAT_EQ(ball().speed, held);  // no more loss once the success is reported
}

TEST_F(BallTest, CoinsAreTriggersWorthTenAndTwo) {
    // A coin of the spiral and a ring's small coin, each in the ball's path.
    engine::GameObject* gold = nullptr;
    for (const auto& o : engine->objects())
        if (o->tag == "Gold" && o->activeInHierarchy()) {
            gold = o.get();
            break;
        }
    ASSERT_NE(gold, nullptr);
    engine::GameObject* holder = gold->parent();
    sc().Cylinder->transform.setEulerAngles({0, -holder->transform.localEulerAngles().y, 0});
    placeBall(gold->transform.position().y, 0.0f);  // its neighbours are 0.7 above and below
    tick();
    EXPECT_EQ(sc().currentCoin, 10);
    EXPECT_EQ(holder->getComponent<engine::AudioSource>()->playCount, 1);
    EXPECT_EQ(sc().currentCoin_UI->text, "+10");
    tick();
    EXPECT_EQ(holder->find("gold"), nullptr);  // picked up and gone

    engine::GameObject& r = ring(3);
    engine::GameObject* small = r.find("smallCoin");
    small->setActive(true);
    small->transform.setLocalPosition({0.0f, small->transform.localPosition().y, small->transform.localPosition().z});
    ASSERT_GT(landOn(r), 0);
    tick();
    EXPECT_EQ(sc().currentCoin, 12);
    EXPECT_EQ(r.getComponent<engine::AudioSource>()->playCount, 1);
    EXPECT_EQ(r.find("smallCoin"), nullptr);
}

// The ball bounces under the menu before the run starts: the floor catches it for as long as the
// menu waits, and the run's three catches are all still there once it starts.
TEST_F(BallTest, WaitingInTheMenuUsesUpNoneOfTheSafetyFloor) {
    sc().Cylinder->transform.setEulerAngles({0, 45, 0});  // no stair over the ball
    for (int t = 0; t < 1500; ++t) tick();                // half a minute of bounces
    ASSERT_TRUE(sc().MultiStair);
    EXPECT_EQ(sc().MultiStair->getComponent<MultiStairBottom>()->contacts(), 0);
    EXPECT_FALSE(sc().finish);
    pressStart();
    int t = 0;
    while (sc().MultiStair && t++ < 400) tick();
    EXPECT_FALSE(sc().MultiStair) << "three catches in the run, then it breaks";
}
