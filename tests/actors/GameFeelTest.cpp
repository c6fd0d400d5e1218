// The feel of a run in the real scene: notes for a streak, squash, the floor's thud and shake,
// the ball's shadow, the progress bars meeting their bubbles, music and the end-of-run sounds.
#include <algorithm>
#include <cmath>
#include <string>

#include "actors/BallJuice.h"
#include "actors/BallShadow.h"
#include "actors/CameraFollow.h"
#include "actors/ProgressBarFit.h"
#include "actors/RingLayout.h"
#include "actors/Stair.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Camera.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/WorldStretch.h"
#include "platform/render/UiLayout.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"
#include "scene/MusicPlayer.h"
#include "screens/SettingsManager.h"
#include "support/SceneFixture.h"

namespace {

std::string steadyLevel(int rings) {
    std::string line;
    for (int i = 0; i < rings; ++i) line += (i ? "," : "") + std::to_string(90 * (i % 4));
    return line;
}

int played(engine::Engine& e, const std::string& clip) {
    return static_cast<int>(std::count_if(e.soundEvents().begin(), e.soundEvents().end(),
                                          [&](const engine::Engine::SoundEvent& s) { return s.clip == clip; }));
}

}  // namespace

class GameFeelTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        start({}, {steadyLevel(20)});
        tick();
    }
    BallJuice& juice() { return *sc().ball->getComponent<BallJuice>(); }
    engine::AudioSource& note() { return *sc().ball->find("juiceAudio")->getComponent<engine::AudioSource>(); }
    CameraFollow& follow() { return *engine->mainCamera()->getComponent<CameraFollow>(); }
    // Lands on the ring and reports the pitch the landing's note was played at (0: no note).
    float landAndListen(engine::GameObject& r) {
        const int before = note().playCount;
        EXPECT_GT(landOn(r), 0);
        return note().playCount > before ? note().pitch : 0.0f;
    }
};

TEST(BallJuiceNotes, AStreakClimbsAMajorScaleAndHoldsItsTopNote) {
    struct Case {
        int climb;
        float semitones;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 4}, {4, 5}, {8, 12}, {14, 23}, {15, 24}, {16, 24}, {1000, 24}};
    for (const Case& c : cases)
        EXPECT_NEAR(BallJuice::streakPitch(c.climb), std::pow(2.0f, c.semitones / 12.0f), 1e-5f) << c.climb;
}

TEST_F(GameFeelTest, EachClimbInARowPlaysAHigherNoteAndALandingThatClimbsNothingStartsAgain) {
    EXPECT_FLOAT_EQ(landAndListen(ring(0)), 1.0f);
    tick(40);
    EXPECT_NEAR(landAndListen(ring(1)), BallJuice::streakPitch(2), 1e-6f);
    tick(40);
    EXPECT_NEAR(landAndListen(ring(2)), BallJuice::streakPitch(3), 1e-6f);
    EXPECT_EQ(juice().streak(), 3);
    tick(40);
    EXPECT_EQ(landAndListen(ring(2)), 0.0f);  // the same piece again: no climb, no note
    EXPECT_EQ(juice().streak(), 0);
    tick(40);
    EXPECT_FLOAT_EQ(landAndListen(ring(3)), 1.0f);
}

TEST_F(GameFeelTest, TheBallSquashesAsItLandsAndIsRoundAgainSoonAfter) {
    ASSERT_GT(landOn(ring(0)), 0);
    const glm::vec3 squashed = sc().ball->getComponent<engine::WorldStretch>()->scale;
    EXPECT_LT(squashed.y, 0.9f);
    EXPECT_GT(squashed.x, 1.05f);
    EXPECT_EQ(squashed.x, squashed.z);
    EXPECT_EQ(BallJuice::landingStretch(0.6f), glm::vec3(1.0f));
    EXPECT_EQ(BallJuice::flightStretch(0.0f), glm::vec3(1.0f));
    for (float speed : {-500.0f, 500.0f}) EXPECT_FLOAT_EQ(BallJuice::flightStretch(speed).y, 1.1f);  // a tenth at most
}

TEST_F(GameFeelTest, AHardFallOntoTheSafetyFloorThudsAndShakesTheCamera) {
    struct Case {
        float from;  // height above the floor the ball falls from, at rest
        bool thud;
    };
    // Falling h units reaches about sqrt(2 g h), g being 25 units a second squared.
    const Case cases[] = {{0.9f, false}, {6.0f, true}};
    for (const Case& c : cases) {
        sc().Cylinder->transform.setEulerAngles({0, 45, 0});  // every stair piece clear of the ball's path
        placeBall(0.3f + c.from, 0.0f);
        int thuds = 0;
        for (int i = 0; i < 120 && !(ball().speed > 5.0f); ++i) {
            tick();
            thuds += played(*engine, "thud");
        }
        EXPECT_EQ(thuds, c.thud ? 1 : 0) << c.from;
        EXPECT_EQ(follow().shaking(), c.thud) << c.from;
        tick(30);
    }
    EXPECT_EQ(CameraFollow::shakeOffset(0.22f, 0.35f, 0.35f), glm::vec3(0.0f));  // over at its end
    EXPECT_EQ(CameraFollow::shakeOffset(0.22f, 0.35f, -0.01f), glm::vec3(0.0f));
    EXPECT_GT(glm::length(CameraFollow::shakeOffset(0.22f, 0.35f, 0.02f)), 0.0f);
}

// A stair that strikes the ball from below shows itself: a knock sounds, the ball squashes and
// the stair flashes, then wears its own colour again; a landing makes no knock.
TEST_F(GameFeelTest, AStairThatKnocksTheBallBackFlashesWithAKnockAndIsItsOwnColourAgainSoonAfter) {
    using namespace ringlayout;
    engine::GameObject& over = ring(3);
    alignUnder(over);
    engine::GameObject& piece = stairOf(over);
    engine::MeshRenderer& mesh = *piece.getComponent<engine::MeshRenderer>();
    const engine::Color own = mesh.material.color;
    // Rising into the piece's underside.
    placeBall(over.transform.position().y - kStairThickness - kBallRadius - 0.15f, 6.0f);
    int knocks = 0;
    float squash = 1.0f;
    bool flashed = false;
    for (int i = 0; i < 10; ++i) {
        tick();
        knocks += played(*engine, "knock");
        squash = std::min(squash, sc().ball->getComponent<engine::WorldStretch>()->scale.y);
        flashed |= mesh.material.color.r > own.r + 0.05f || mesh.material.color.g < own.g - 0.05f;
    }
    EXPECT_EQ(ball().knocks(), 1);
    EXPECT_EQ(ball().lastKnock(), &piece);
    EXPECT_EQ(knocks, 1);
    EXPECT_LT(squash, 0.9f);
    EXPECT_TRUE(flashed);
    EXPECT_FALSE(piece.getComponent<Stair>()->finished);
    tick(static_cast<int>(BallJuice::kKnockFlashLength / engine::Engine::fixedDeltaTime) + 2);
    EXPECT_EQ(mesh.material.color, own);

    // The flash's shape: full at once, gone at its end.
    EXPECT_EQ(BallJuice::knockFlash(-0.01f), 0.0f);
    EXPECT_EQ(BallJuice::knockFlash(0.05f), 1.0f);
    EXPECT_EQ(BallJuice::knockFlash(BallJuice::kKnockFlashLength), 0.0f);

    knocks = 0;
    EXPECT_GT(landOn(ring(4)), 0);
    for (int i = 0; i < 5; ++i) {
        tick();
        knocks += played(*engine, "knock");
    }
    EXPECT_EQ(knocks, 0);
    EXPECT_EQ(ball().knocks(), 1);
}

TEST_F(GameFeelTest, TheShadowLiesOnTheHighestSurfaceUnderTheBallAndNoneOverAGap) {
    engine::GameObject& r = ring(3);
    alignUnder(r);
    const float top = r.transform.position().y;
    const glm::vec3 ballAt = sc().ball->transform.position();
    struct Case {
        glm::vec3 point;
        bool found;
        float height;
    };
    const Case cases[] = {
        {{ballAt.x, top + 1.0f, ballAt.z}, true, top},        // over the piece
        {{ballAt.x, top, ballAt.z}, true, top},               // right on it
        {{ballAt.x, top - 0.01f, ballAt.z}, true, 0.0f},      // just under it: the rings below are turned away
        {{ballAt.x + 5.0f, top + 1.0f, ballAt.z}, false, 0},  // out in the air
    };
    for (const Case& c : cases) {
        const std::optional<float> found = BallShadow::surfaceBelow(*engine, c.point, 0.15f);
        ASSERT_EQ(found.has_value(), c.found) << c.point.x << " " << c.point.y;
        if (c.found) {
            EXPECT_NEAR(*found, c.height, 1e-4f);
        }
    }
    EXPECT_GT(BallShadow::strengthAt(0.0f), BallShadow::strengthAt(3.0f));
    EXPECT_EQ(BallShadow::strengthAt(5.0f), BallShadow::strengthAt(50.0f));
    EXPECT_GT(BallShadow::strengthAt(50.0f), 0.0f);
}

TEST_F(GameFeelTest, AFullLevelsBarMeetsTheTopBubbleAndTheLandingBeforeItFallsShort) {
    const auto barTopAndBubble = [&] {
        tick();  // the fit and the layout follow the new bar
        const auto ui = engine::render::collectUi(*engine, engine::render::CanvasFrame::fit(1080, 1920));
        float barTop = 0, bubble = 0;
        for (const auto& e : ui) {
            if (e.object->name == "bar") barTop = e.rect.max().y;
            if (e.object->name == "high") bubble = e.rect.min.y;
        }
        return std::pair{barTop, bubble};
    };
    for (int i = 0; i < sc().maxcount - 1; ++i) sc().ColIncrease(stairOf(ring(i)));
    const auto [shortTop, shortBubble] = barTopAndBubble();
    EXPECT_LT(shortTop, shortBubble);
    sc().ColIncrease(stairOf(ring(sc().maxcount - 1)));  // the top ring
    const auto [top, bubble] = barTopAndBubble();
    EXPECT_GE(top, bubble);
    EXPECT_LT(top, bubble + 40.0f);  // tucked under it, not through it

    struct Case {
        int maxcount;
        float scale;
    };
    const Case cases[] = {{0, 1.0f},
                          {1, 1.0f},
                          {2, 881.0f / 400.0f},
                          {20, 881.0f / 760.0f},
                          {25, 881.0f / 768.0f},
                          {800, 881.0f / 799.0f},
                          {801, 1.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ProgressBarFit::scaleFor(c.maxcount, 881.0f), c.scale) << c.maxcount;
}

TEST_F(GameFeelTest, TheSceneAsksForItsMusicAndTheSettingSaysWhetherItIsHeard) {
    EXPECT_EQ(engine->music(), MusicPlayer::kClip);
    EXPECT_TRUE(engine->audio().music);  // never set: on
    services::Locator::settings().setInt(SettingsManager::kMusicKey, 0);
    SettingsManager::Apply(*engine);
    EXPECT_FALSE(engine->audio().music);
    EXPECT_EQ(engine->music(), MusicPlayer::kClip);  // still the scene's; the device goes quiet
}

TEST_F(GameFeelTest, ALandscapeScreenNarrowsTheViewAndAPortraitOneKeepsIt) {
    auto& camera = *engine->mainCamera()->getComponent<engine::Camera>();
    const float portrait = camera.fieldOfView;
    engine->input().screenWidth = 1280;
    engine->input().screenHeight = 720;
    tick();
    EXPECT_FLOAT_EQ(camera.fieldOfView, portrait * follow().landscapeZoom);
    engine->input().screenWidth = 720;  // square counts as portrait
    tick();
    EXPECT_FLOAT_EQ(camera.fieldOfView, portrait);
    EXPECT_GE(camera.nearPlane, 0.5f);
}

// The shadow's kept order of surfaces gives the answer of the search over them all: around the
// tower at every height, as built, once rings are trimmed and freed, the tower turned, a ring
// lifted, a new piece tagged and the safety floor switched off.
TEST_F(GameFeelTest, TheShadowsOrderOfSurfacesAnswersAsTheSearchOverAllOfThem) {
    BallShadow::Surfaces surfaces;
    int compared = 0, found = 0;
    auto compareAll = [&](const char* when) {
        for (int step = 0; step < 36; ++step) {
            const float a = glm::radians(10.0f * static_cast<float>(step));
            for (float y = -1.0f; y <= 44.0f; y += 0.25f) {
                const glm::vec3 p{1.6f * std::sin(a), y, 1.6f * std::cos(a)};
                const std::optional<float> all = BallShadow::surfaceBelow(*engine, p, 0.15f);
                const std::optional<float> kept = surfaces.below(*engine, p, 0.15f);
                ASSERT_EQ(kept.has_value(), all.has_value()) << when << " at " << step << ", " << y;
                if (all) {
                    EXPECT_EQ(*kept, *all) << when << " at " << step << ", " << y;
                    ++found;
                }
                ++compared;
            }
        }
    };
    compareAll("as built");
    const long built = surfaces.rebuilds();
    compareAll("asked again");
    EXPECT_EQ(surfaces.rebuilds(), built);  // nothing changed: the order stands

    engine->destroy(ring(0));
    engine->destroy(ring(1));
    compareAll("trimmed, not yet freed");
    tick();
    compareAll("freed");
    EXPECT_EQ(surfaces.rebuilds(), built);  // freed surfaces drop out through their Refs

    sc().Cylinder->transform.rotate({0.0f, 37.0f, 0.0f});
    compareAll("turned");
    EXPECT_EQ(surfaces.rebuilds(), built);  // a turn keeps every height

    engine::GameObject& lifted = ring(5);
    lifted.transform.setLocalPosition(lifted.transform.localPosition() + glm::vec3(0.0f, 0.9f, 0.0f));
    compareAll("a ring lifted");
    stairOf(ring(7)).tag = "";
    compareAll("a piece untagged");
    stairOf(ring(7)).tag = "Stair";
    compareAll("the piece tagged again");
    sc().MultiStair->setActive(false);
    compareAll("floor off");
    EXPECT_GT(surfaces.rebuilds(), built);
    EXPECT_GT(found, compared / 20);  // the points meet surfaces, not only air
}
