/*
 * Walks the engine's object tree and flattens what is active into the lists of a SceneFrame.
 * Walker carries the world matrix down from parent to child, turns the enabled components it knows
 * into entries, and mixes in two motions worked out from animator time: a jump and a swinging
 * chest lid. Mesh, particle and label entries point into the components, so a frame may be used
 * only while those components exist.
 */
#include "platform/sdl/SceneCollector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"

namespace engine::sdl {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kJumpTime = 0.3f;
constexpr float kLidTime = 0.5f;

const Animator* playingAnimator(const GameObject& obj, const char* state) {
    const auto* a = obj.getComponent<Animator>();
    return a && a->enabled && a->stateStart >= 0.0 && a->state == state ? a : nullptr;
}

// The chest lid swings with the chest's animator, which sits on the chest, above the lid.
float lidAngleFor(const GameObject& obj) {
    // Starts at the object itself and climbs; the nearest playing chest_open decides the angle.
    for (const GameObject* o = &obj; o; o = o->parent())
        if (const Animator* a = playingAnimator(*o, "chest_open")) return lidOpenAngle(a->stateTime());
    return 0.0f;
}

// Turns the object's address, in 16-byte steps, into a phase from 0 to 6.27, just under 2 pi. It
// stays the same while the object lives, but may differ between runs.
float phaseOf(const GameObject& obj) {
    const auto bits = reinterpret_cast<std::uintptr_t>(&obj);
    return static_cast<float>((bits >> 4) % 628) / 100.0f;
}

struct Walker {
    SceneFrame& out;

    void visit(const GameObject& obj, const glm::mat4& parentWorld) {
        // Returning here drops the whole subtree, so children of an inactive object or a Canvas
        // are not collected either.
        if (!obj.activeSelf() || obj.getComponent<Canvas>()) return;
        glm::mat4 local = obj.transform.localMatrix();
        // The lift is multiplied on the left, so it follows the parent's y axis whatever the
        // object's own rotation or scale, and children inherit it through world.
        if (const Animator* a = playingAnimator(obj, "test_jump_stair"))
            local = glm::translate(glm::mat4(1.0f), {0.0f, ringJumpHeight(a->stateTime()), 0.0f}) * local;
        const glm::mat4 world = parentWorld * local;
        const glm::vec3 position(world[3]);

        for (const auto& c : obj.components()) {
            if (!c->enabled) continue;
            if (const auto* m = dynamic_cast<const MeshRenderer*>(c.get())) addMesh(obj, *m, world);
            else if (const auto* s = dynamic_cast<const SpriteRenderer*>(c.get())) addSprite(*s, position);
            else if (const auto* p = dynamic_cast<const ParticleEffect*>(c.get())) out.particles.push_back({p, position});
            else if (const auto* t = dynamic_cast<const TextLabel*>(c.get()); t && !obj.getComponent<RectTransform>())
                out.labels.push_back({t, position});
        }
        for (const GameObject* child : obj.children()) visit(*child, world);
    }

    void addMesh(const GameObject& obj, const MeshRenderer& m, const glm::mat4& world) {
        if (m.mesh.empty()) return;
        // Works on a copy: the lid turns about the object's origin, before offset and scale apply,
        // and none of the three reaches the children.
        glm::mat4 model = world;
        if (m.mesh == "chestLid") {
            const float angle = lidAngleFor(obj);
            if (angle != 0.0f) model = glm::rotate(model, glm::radians(-angle), {1.0f, 0.0f, 0.0f});
        }
        model = glm::scale(glm::translate(model, m.meshOffset), m.meshScale);
        out.meshes.push_back({&m.mesh, model, &m.material, phaseOf(obj)});
    }

    void addSprite(const SpriteRenderer& s, const glm::vec3& position) {
        const std::string& name = s.sprite;
        if (name == "sky/gradient") out.sky.push_back({SkyMode::Gradient, s.color, s.order});
        else if (name == "sky/stars") out.sky.push_back({SkyMode::Stars, s.color, s.order});
        else out.sprites.push_back({position, s.size, s.color, s.order});
    }
};

}  // namespace

void SceneFrame::clear() {
    meshes.clear();
    sky.clear();
    particles.clear();
    labels.clear();
    sprites.clear();
}

void collectScene(const Engine& engine, SceneFrame& out) {
    out.clear();
    Walker walker{out};
    // Starts from roots only, since visit reaches their descendants; starting from every object
    // would collect children twice.
    for (const auto& o : engine.objects())
        if (!o->parent()) walker.visit(*o, glm::mat4(1.0f));
    // Stable, so layers of equal order keep the order of the walk.
    std::stable_sort(out.sky.begin(), out.sky.end(), [](const SkyLayer& a, const SkyLayer& b) { return a.order < b.order; });
}

// Half a sine wave: 0 at the start, 0.15 at 0.15 s, and 0 again from 0.3 s on.
float ringJumpHeight(float t) { return t >= 0.0f && t < kJumpTime ? 0.15f * std::sin(kPi * t / kJumpTime) : 0.0f; }

// Time is clamped, so the lid rests at 105 degrees after 0.5 s. Halfway, u = 0.5 gives 1 - 0.3 +
// 0.35 = 1.05, or 110.25 degrees, which is the overshoot.
float lidOpenAngle(float t) {
    // Eases out with a small overshoot, so the lid seems to swing rather than slide.
    const float u = std::clamp(t / kLidTime, 0.0f, 1.0f);
    const float c1 = 1.4f, c3 = c1 + 1.0f;
    const float eased = 1.0f + c3 * std::pow(u - 1.0f, 3.0f) + c1 * std::pow(u - 1.0f, 2.0f);
    return 105.0f * eased;
}

}  // namespace engine::sdl
