/*
 * Builds small object trees in an Engine, has collectScene gather them into a SceneFrame, and
 * checks the model matrices, sky layers, labels and shadow that come out. Tests of animation step
 * the engine first and collect again into the same frame, which must then hold only the new state.
 * The particle tests skip the scene and call emitParticles with explicit times. The last test
 * compares two ways of gathering a tall stack for a view.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Animator.h"
#include "platform/core/BlobShadow.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"
#include "platform/core/WorldStretch.h"
#include "platform/render/Frustum.h"
#include "platform/render/Particles.h"
#include "platform/render/SceneCollector.h"

namespace engine::render {
namespace {

MeshRenderer& addMesh(GameObject& o, const char* mesh) { return o.addComponent<MeshRenderer>(mesh, Material{}); }

// glm stores matrices by column; the fourth column holds the translation.
glm::vec3 positionOf(const MeshDraw& d) { return glm::vec3(d.model[3]); }

TEST(SceneCollector, DrawsActiveEnabledMeshesAtTheirWorldPlaceWithOffsetAndScale) {
    Engine engine;
    GameObject& ring = engine.createObject("Ring");
    ring.transform.setLocalPosition({0, 4, 0});
    ring.transform.setLocalEulerAngles({0, 90, 0});
    GameObject& stair = engine.createObject("Stair", &ring);
    stair.transform.setLocalPosition({0, 0, -1.5f});
    MeshRenderer& m = addMesh(stair, "slab");
    m.meshOffset = {0, 1, 0};
    m.meshScale = {1.3f, 0.2f, 1.0f};
    GameObject& hidden = engine.createObject("Hidden", &ring);
    addMesh(hidden, "sphere");
    hidden.setActive(false);
    // Two different ways to be left out: the object above is inactive, while here only the
    // component is disabled. Just the stair may remain.
    addMesh(engine.createObject("Disabled"), "cube").enabled = false;

    SceneFrame frame;
    collectScene(engine, frame);
    ASSERT_EQ(frame.meshes.size(), 1u);
    const MeshDraw& d = frame.meshes[0];
    EXPECT_EQ(*d.mesh, "slab");
    // A quarter turn takes local -z to world -x.
    EXPECT_NEAR(positionOf(d).x, -1.5f, 1e-5f);
    // 4 from the ring plus 1 from the mesh offset. The offset isn't shrunk by the mesh scale of
    // 0.2, which would give 4.2.
    EXPECT_NEAR(positionOf(d).y, 5.0f, 1e-5f);
    // The length of a column is the scale along that local axis, however the object is turned.
    EXPECT_NEAR(glm::length(glm::vec3(d.model[0])), 1.3f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(d.model[1])), 0.2f, 1e-5f);
}

TEST(SceneCollector, RingJumpLiftsTheWholeRingForAMoment) {
    Engine engine;
    GameObject& ring = engine.createObject("Ring");
    auto& animator = ring.addComponent<Animator>();
    addMesh(engine.createObject("Stair", &ring), "slab");
    SceneFrame frame;
    // Each call moves the clock on before collecting, so the times add up: 0.15 s, then 0.35 s,
    // which is past the end of the jump. The stair has no height of its own, so what is read is
    // the lift alone.
    const auto heightAfter = [&](float seconds) {
        engine.step(seconds);
        collectScene(engine, frame);
        return positionOf(frame.meshes[0]).y;
    };
    animator.play("test_jump_stair");
    EXPECT_NEAR(heightAfter(0.15f), 0.15f, 1e-4f);  // the top of the jump, halfway
    EXPECT_NEAR(heightAfter(0.2f), 0.0f, 1e-6f);    // over after 0.3 s
    // At 0.1 s a jump would be in the air, so a height of zero shows that the lift depends on the
    // state's name and not on just any state playing.
    animator.play("some_other_state");
    EXPECT_NEAR(heightAfter(0.1f), 0.0f, 1e-6f);
}

TEST(SceneCollector, PosesFollowTheirTimeTables) {
    // A lid of -1 means the angle isn't checked at that time. The last two rows show that the lid
    // stays at 105 degrees once it is there.
    const struct {
        float t, jump, lid;
    } table[] = {{0.0f, 0.0f, 0.0f}, {0.15f, 0.15f, -1}, {0.3f, 0.0f, -1}, {0.5f, 0.0f, 105.0f}, {3.0f, 0.0f, 105.0f}};
    for (const auto& row : table) {
        EXPECT_NEAR(ringJumpHeight(row.t), row.jump, 1e-5f) << row.t;
        if (row.lid >= 0) {
            EXPECT_NEAR(lidOpenAngle(row.t), row.lid, 1e-3f) << row.t;
        }
    }
    // An even speed would give 52.5 degrees here, so the lid must open faster at first.
    EXPECT_GT(lidOpenAngle(0.25f), 60.0f);  // mostly open halfway through
    // A time before the start counts as standing on the ground.
    EXPECT_EQ(ringJumpHeight(-0.1f), 0.0f);
}

TEST(SceneCollector, ChestLidOpensWithTheChestsAnimator) {
    Engine engine;
    GameObject& chest = engine.createObject("Chest");
    auto& animator = chest.addComponent<Animator>();
    GameObject& lid = engine.createObject("Lid", &chest);
    addMesh(lid, "chestLid");
    SceneFrame frame;
    collectScene(engine, frame);
    // The third column is the lid's local z axis in the world, pointing to its front edge.
    const glm::vec3 closedForward = glm::vec3(frame.meshes[0].model[2]);
    animator.play("chest_open");
    engine.step(1.0f);
    collectScene(engine, frame);
    const glm::vec3 openForward = glm::vec3(frame.meshes[0].model[2]);
    EXPECT_NEAR(closedForward.z, 1.0f, 1e-5f);
    // Turned up by 105 degrees, the forward axis has y = sin 105° = 0.97 and z = cos 105° = -0.26.
    EXPECT_GT(openForward.y, 0.9f);  // the lid's front edge now points up and a little back
    EXPECT_LT(openForward.z, 0.0f);
}

TEST(SceneCollector, SkyLayersSortedAndLabelsOnlyOutsideCanvases) {
    Engine engine;
    GameObject& sky = engine.createObject("Sky");
    auto& stars = sky.addComponent<SpriteRenderer>();
    stars.sprite = "sky/stars";
    stars.order = -1;
    // Made after the stars but with the lower order, so the sequence checked below can only come
    // from sorting by order, not from the order of creation.
    auto& gradient = engine.createObject("Gradient").addComponent<SpriteRenderer>();
    gradient.sprite = "sky/gradient";
    gradient.order = -2;
    engine.createObject("Name").addComponent<TextLabel>("Bot");
    GameObject& canvas = engine.createObject("Canvas");
    canvas.addComponent<Canvas>();
    // This label sits under the canvas object and must stay out of the scene's labels; the one
    // above has no canvas over it and is kept.
    engine.createObject("Score", &canvas).addComponent<TextLabel>("12");

    SceneFrame frame;
    collectScene(engine, frame);
    ASSERT_EQ(frame.sky.size(), 2u);
    EXPECT_EQ(frame.sky[0].mode, SkyMode::Gradient);
    EXPECT_EQ(frame.sky[1].mode, SkyMode::Stars);
    ASSERT_EQ(frame.labels.size(), 1u);
    EXPECT_EQ(frame.labels[0].label->text, "Bot");
}

TEST(Particles, SparksBurstOnlyWithinTheirDuration) {
    Engine engine;
    auto& effect = engine.createObject("Stair").addComponent<ParticleEffect>();
    effect.color = Color::rgb255(63, 166, 92);
    std::vector<Particle> out;
    emitParticles(effect, {0, 0, 0}, 1.0, 0.0, out);
    EXPECT_TRUE(out.empty());  // never played

    effect.play();  // at time 0
    // The fourth argument stays 0 throughout; only the current time moves. The rows at 0.59 and
    // 0.61 close in on the end of the burst.
    const struct {
        double now;
        bool visible;
    } table[] = {{0.0, true}, {0.3, true}, {0.59, true}, {0.61, false}, {5.0, false}};
    for (const auto& row : table) {
        out.clear();
        emitParticles(effect, {0, 2, 0}, row.now, 0.0, out);
        EXPECT_EQ(!out.empty(), row.visible) << row.now;
        for (const Particle& p : out) {
            // The effect's colour has green 166 against red 63, and brightening must not turn that
            // round.
            EXPECT_GE(p.colour.g, p.colour.r);  // the effect's green, brightened
            EXPECT_LE(glm::distance(p.position, glm::vec3(0, 2, 0)), 5.0f);
        }
    }
    out.clear();
    emitParticles(effect, {0, 0, 0}, 0.1, 0.0, out);
    // Emits a second time at the same moment. Random numbers drawn anew on each call would put the
    // particles elsewhere and fail the comparison.
    const std::vector<Particle> again = [&] {
        std::vector<Particle> v;
        emitParticles(effect, {0, 0, 0}, 0.1, 0.0, v);
        return v;
    }();
    ASSERT_EQ(out.size(), again.size());
    EXPECT_EQ(out[3].position, again[3].position);  // a function of time, not of frames
}

TEST(Particles, FountainSpraysUpwardsFromWhenItWasSwitchedOn) {
    Engine engine;
    auto& effect = engine.createObject("Fountain").addComponent<ParticleEffect>();
    effect.look = "fountain";
    std::vector<Particle> out;
    // The current time equals the time of switching on, so the effect's age is zero although the
    // clock reads 20. An effect that looked only at the clock would already be in full flow.
    emitParticles(effect, {0, 10, 0}, 20.0, 20.0, out);
    EXPECT_LT(out.size(), 5u);  // just switched on: nothing in the air yet
    out.clear();
    emitParticles(effect, {0, 10, 0}, 25.0, 20.0, out);
    ASSERT_GT(out.size(), 50u);
    int above = 0;
    // Adds 1 for each particle above the source at height 10; more than half must be there.
    for (const Particle& p : out) above += p.position.y > 10.0f;
    EXPECT_GT(above, static_cast<int>(out.size()) / 2);
}

TEST(Particles, TrailStreaksBelowTheBallFromWhenItWasSwitchedOn) {
    Engine engine;
    auto& effect = engine.createObject("trails").addComponent<ParticleEffect>();
    effect.look = "trail";
    std::vector<Particle> out;
    emitParticles(effect, {0, 30, 1.6f}, 20.0, 20.0, out);
    EXPECT_LE(out.size(), 1u);  // just switched on: no streak yet
    out.clear();
    emitParticles(effect, {0, 30, 1.6f}, 22.0, 20.0, out);
    ASSERT_GT(out.size(), 10u);
    for (const Particle& p : out) {
        EXPECT_LE(p.position.y, 30.0f);
        // The streak hangs straight down from the ball and may stray sideways by a tenth at most.
        EXPECT_NEAR(p.position.z, 1.6f, 0.1f);
    }
    // Leans on the order of the output: the first particle must be more opaque than the last.
    EXPECT_GT(out.front().colour.a, out.back().colour.a);  // fading away from the ball
}

TEST(SceneCollector, AWorldStretchScalesAlongTheWorldsAxesWhateverWayTheObjectTurns) {
    Engine engine;
    GameObject& ball = engine.createObject("Ball");
    ball.transform.setLocalPosition({2, 3, 4});
    ball.transform.setLocalEulerAngles({0, 0, 90});  // spun a quarter turn about z
    addMesh(ball, "sphere").meshScale = glm::vec3(0.6f);
    auto& stretch = ball.addComponent<WorldStretch>();
    stretch.scale = {1.2f, 0.7f, 1.2f};
    SceneFrame frame;
    collectScene(engine, frame);
    ASSERT_EQ(frame.meshes.size(), 1u);
    const glm::mat4& m = frame.meshes[0].model;
    EXPECT_NEAR(glm::vec3(m[3]).x, 2.0f, 1e-5f);  // about its own place
    EXPECT_NEAR(glm::vec3(m[3]).y, 3.0f, 1e-5f);
    // A point at the mesh's top in the world goes down to 0.7 of the way, the side out to 1.2.
    const glm::vec3 top = glm::vec3(m * glm::vec4(glm::inverse(glm::mat3(m)) * glm::vec3(0, 0.3f * 0.7f, 0), 0.0f));
    EXPECT_NEAR(top.y, 0.21f, 1e-4f);
    // The quarter turn takes local x to world y, so it gets the 0.7 of the height: 0.42. Local y
    // now lies along world x and gets 1.2: 0.72. A stretch along the object's own axes would swap
    // the two.
    EXPECT_NEAR(glm::length(glm::vec3(m * glm::vec4(1, 0, 0, 0))), 0.6f * 0.7f, 1e-4f);  // local x now points up
    EXPECT_NEAR(glm::length(glm::vec3(m * glm::vec4(0, 1, 0, 0))), 0.6f * 1.2f, 1e-4f);
    // Switched off, the stretch must leave the plain mesh scale of 0.6.
    stretch.enabled = false;
    collectScene(engine, frame);
    EXPECT_NEAR(glm::length(glm::vec3(frame.meshes[0].model * glm::vec4(1, 0, 0, 0))), 0.6f, 1e-4f);
}

TEST(SceneCollector, TheStrongestBlobShadowAboveItsSurfaceIsTheOneDrawn) {
    struct Case {
        float strength, height, receiver;
        bool drawn;
    };
    // The rows in turn: an ordinary shadow, one without strength, a caster just below its surface,
    // one exactly level with it, which still counts, and a strength of 7, which must come out as 1
    // at most.
    const Case cases[] = {{0.4f, 3.0f, 2.0f, true},
                          {0.0f, 3.0f, 2.0f, false},
                          {0.4f, 1.9f, 2.0f, false},
                          {0.4f, 2.0f, 2.0f, true},
                          {7.0f, 3.0f, 2.0f, true}};
    for (const Case& c : cases) {
        Engine engine;
        GameObject& caster = engine.createObject("Ball");
        caster.transform.setLocalPosition({0, c.height, 1.6f});
        auto& shadow = caster.addComponent<BlobShadow>();
        shadow.strength = c.strength;
        shadow.receiverHeight = c.receiver;
        GameObject& faint = engine.createObject("Faint");
        auto& other = faint.addComponent<BlobShadow>();
        // A weak rival: it must lose to the ball's shadow, and where the ball's is ruled out
        // nothing stronger than this may be drawn.
        other.strength = 0.01f;
        SceneFrame frame;
        collectScene(engine, frame);
        if (c.drawn) {
            EXPECT_EQ(frame.shadow.position, glm::vec3(0, c.height, 1.6f)) << c.strength << " " << c.height;
            EXPECT_LE(frame.shadow.strength, 1.0f);
        } else {
            EXPECT_LE(frame.shadow.strength, 0.01f) << c.strength << " " << c.height;
        }
    }
}

}  // namespace
}  // namespace engine::render

namespace engine::render {
namespace {

TEST(SceneCollector, AStackSearchedForItsViewGathersWhatTestingEveryChildWould) {
    // A tall stack of reaching rings between children that reach nowhere, searched by height for
    // the stretch a view can see: from the side at the foot, the middle and the top, from above
    // and below, straight along the axis, and with the stack tilted, what is gathered is what a
    // test of every ring gathers, in the same order.
    struct View {
        const char* name;
        glm::vec3 eye, target, up;
        float tilt;  // of the stack, degrees about x
    };
    // The view along the axis takes z as its up direction, because y would be parallel to the line
    // of sight and leave lookAt without a sideways axis.
    const View views[] = {
        {"side, the foot", {0, 2, -14}, {0, 2, 0}, {0, 1, 0}, 0},
        {"side, the middle", {0, 300, -14}, {0, 300, 0}, {0, 1, 0}, 0},
        {"side, the top", {0, 598, -14}, {0, 598, 0}, {0, 1, 0}, 0},
        {"from above, steep", {0, 640, -8}, {0, 560, 0}, {0, 1, 0}, 0},
        {"from below, steep", {0, -40, -8}, {0, 40, 0}, {0, 1, 0}, 0},
        {"along the axis", {0, 700, 0}, {0, 0, 0}, {0, 0, 1}, 0},
        {"side, the stack tilted", {0, 150, -30}, {0, 150, 0}, {0, 1, 0}, 25},
        {"past the top, looking away", {0, 700, -14}, {0, 760, 0}, {0, 1, 0}, 0},
    };
    for (const View& v : views) {
        Engine engine;
        GameObject& tower = engine.createObject("tower");
        tower.transform.setLocalEulerAngles({v.tilt, 30, 0});
        addMesh(engine.createObject("base", &tower), "cylinder");
        // The rings stand 2 apart from height 0 to 598, each turned 40 degrees further than the
        // one below, so that their pieces wind around the axis.
        for (int i = 0; i < 300; ++i) {
            GameObject& ring = engine.createObject("ring", &tower);
            ring.transform.setLocalPosition({0, 2.0f * static_cast<float>(i), 0});
            ring.transform.setLocalEulerAngles({0, 40.0f * static_cast<float>(i), 0});
            // Must cover all that hangs on the ring. A unit slab centred 1.6 out has its farthest
            // corner about 2.2 from the ring's middle; a smaller reach could drop pieces that are
            // still in view.
            ring.drawReach = 2.5f;
            GameObject& piece = engine.createObject("piece", &ring);
            piece.transform.setLocalPosition({0, 0, 1.6f});
            addMesh(piece, "slab");
        }
        // These get no reach, like the base before the rings, so the stack has such children at
        // both ends of the list.
        for (int i = 0; i < 5; ++i) {
            GameObject& coin = engine.createObject("coin", &tower);
            coin.transform.setLocalPosition({0, 600.0f + static_cast<float>(i), 1.6f});
            addMesh(coin, "coin");
        }
        // A tall, narrow view of 40 degrees from top to bottom. From 14 away it spans about 10
        // units of height at the axis, so roughly five rings out of 300.
        const Frustum view(glm::perspective(glm::radians(40.0f), 0.5625f, 0.3f, 100.0f) *
                           glm::lookAt(v.eye, v.target, v.up));
        SceneFrame searched, tested;
        // Both passes run over the same objects and differ in this flag alone, so any difference
        // comes from the search.
        tower.stackedChildren = true;
        collectScene(engine, searched, &view);
        tower.stackedChildren = false;
        collectScene(engine, tested, &view);
        // Fatal, as the loop below indexes both lists by the same number.
        ASSERT_EQ(searched.meshes.size(), tested.meshes.size()) << v.name;
        for (std::size_t i = 0; i < tested.meshes.size(); ++i) {
            EXPECT_EQ(*searched.meshes[i].mesh, *tested.meshes[i].mesh) << v.name << " " << i;
            // Exact equality, without tolerance: the search may only choose children, not compute
            // their places differently.
            EXPECT_EQ(searched.meshes[i].model, tested.meshes[i].model) << v.name << " " << i;
        }
        // 306 is everything there is: the base, 300 pieces and 5 coins. Without this, two passes
        // that left nothing out would agree and prove nothing.
        EXPECT_LT(tested.meshes.size(), 306u) << v.name << ": the view leaves rings out";
    }
}

}  // namespace
}  // namespace engine::render
