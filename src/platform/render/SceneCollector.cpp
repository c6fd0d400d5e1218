#include "platform/render/SceneCollector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

namespace engine::render {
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
    for (const GameObject* o = &obj; o; o = o->parent())
        if (const Animator* a = playingAnimator(*o, "chest_open")) return lidOpenAngle(a->stateTime());
    return 0.0f;
}

// A per-object offset for spins, flaps and waves, so copies of one thing don't move in step; from
// the object's serial, so a picture of frame N is the same in every run.
float phaseOf(const GameObject& obj) { return static_cast<float>((obj.serial() * 2654435761u) % 628u) / 100.0f; }

struct Walker {
    SceneFrame& out;
    const Frustum* view = nullptr;

    // lift: the world shift that hopping rings above this object give it.
    void visit(const GameObject& obj, glm::vec3 lift) {
        if (!obj.activeSelf() || obj.holdsCanvas()) return;
        // A tall tower is mostly off screen: its rings are passed over without a look inside.
        if (view && obj.drawReach > 0.0f &&
            !view->sees(glm::vec3(obj.transform.localToWorld()[3]) + lift, obj.drawReach))
            return;
        if (const Animator* a = playingAnimator(obj, "test_jump_stair")) {
            // A hop along the parent's up axis, put in above the ring's own matrix, is one world
            // shift for the ring and everything below it.
            const Transform* p = obj.transform.parent();
            lift += ringJumpHeight(a->stateTime()) * (p ? glm::vec3(p->localToWorld()[1]) : glm::vec3(0, 1, 0));
        }
        glm::mat4 world = obj.transform.localToWorld();
        world[3] += glm::vec4(lift, 0.0f);
        const glm::vec3 position(world[3]);

        for (const auto& c : obj.components()) {
            if (!c->enabled) continue;
            if (const auto* m = dynamic_cast<const MeshRenderer*>(c.get()))
                addMesh(obj, *m, world);
            else if (const auto* s = dynamic_cast<const SpriteRenderer*>(c.get()))
                addSprite(*s, position);
            else if (const auto* p = dynamic_cast<const ParticleEffect*>(c.get()))
                out.particles.push_back({p, position});
            else if (const auto* b = dynamic_cast<const BlobShadow*>(c.get()))
                addShadow(*b, position);
            else if (const auto* t = dynamic_cast<const TextLabel*>(c.get()); t && !obj.ui().rect)
                out.labels.push_back({t, position});
        }
        if (view && obj.stackedChildren)
            visitStack(obj, lift);
        else
            for (const GameObject* child : obj.children()) visit(*child, lift);
    }

    // The children of a stack, as the loop over them would visit them: the run of reaching
    // children is searched for the stretch of the axis the view may see, and the rest of the
    // run, which the view would leave out one by one, is not looked at.
    void visitStack(const GameObject& obj, glm::vec3 lift) {
        const std::vector<GameObject*>& children = obj.children();
        std::size_t first = 0;
        const std::size_t end = children.size();
        while (first < end && !(children[first]->drawReach > 0.0f)) visit(*children[first++], lift);
        std::size_t last = end;
        while (last > first && !(children[last - 1]->drawReach > 0.0f)) --last;
        if (first < last) {
            const glm::mat4& m = obj.transform.localToWorld();
            float from = 0.0f;
            float to = 0.0f;
            // A whole local unit of slack: the children's centres are searched by local height.
            if (view->alongLine(glm::vec3(m[3]) + lift, glm::vec3(m[1]), children[first]->drawReach, 1.0f, from, to)) {
                const auto begin = children.begin() + static_cast<std::ptrdiff_t>(first);
                const auto stop = children.begin() + static_cast<std::ptrdiff_t>(last);
                auto lo = std::partition_point(
                    begin, stop, [from](const GameObject* c) { return c->transform.localPosition().y < from; });
                const auto hi = std::partition_point(
                    lo, stop, [to](const GameObject* c) { return c->transform.localPosition().y <= to; });
                for (; lo != hi; ++lo) visit(**lo, lift);
            }
        }
        for (std::size_t i = last; i < end; ++i) visit(*children[i], lift);
    }

    void addMesh(const GameObject& obj, const MeshRenderer& m, const glm::mat4& world) {
        if (m.mesh.empty()) return;
        glm::mat4 model = world;
        if (m.mesh == "chestLid") {
            const float angle = lidAngleFor(obj);
            if (angle != 0.0f) model = glm::rotate(model, glm::radians(-angle), {1.0f, 0.0f, 0.0f});
        }
        model = glm::scale(glm::translate(model, m.meshOffset), m.meshScale);
        if (const auto* stretch = obj.getComponent<WorldStretch>();
            stretch && stretch->enabled && stretch->scale != glm::vec3(1.0f)) {
            const glm::vec3 centre(world[3]);
            model = glm::translate(glm::mat4(1.0f), centre) * glm::scale(glm::mat4(1.0f), stretch->scale) *
                    glm::translate(glm::mat4(1.0f), -centre) * model;
        }
        out.meshes.push_back({&m.mesh, model, &m.material, phaseOf(obj)});
    }

    void addShadow(const BlobShadow& b, const glm::vec3& position) {
        if (!(b.strength > out.shadow.strength) || !(b.radius > 0.0f) || position.y < b.receiverHeight) return;
        out.shadow = {position, b.radius, std::min(b.strength, 1.0f), b.receiverHeight};
    }

    void addSprite(const SpriteRenderer& s, const glm::vec3& position) {
        const std::string& name = s.sprite;
        if (name == "sky/gradient")
            out.sky.push_back({SkyMode::Gradient, s.color, s.order});
        else if (name == "sky/stars")
            out.sky.push_back({SkyMode::Stars, s.color, s.order});
        else
            out.sprites.push_back({position, s.size, s.color, s.order});
    }
};

}  // namespace

void SceneFrame::clear() {
    meshes.clear();
    sky.clear();
    particles.clear();
    labels.clear();
    sprites.clear();
    shadow = {};
}

void collectScene(const Engine& engine, SceneFrame& out, const Frustum* view) {
    out.clear();
    Walker walker{out, view};
    for (const GameObject* o : engine.roots()) walker.visit(*o, glm::vec3(0.0f));
    std::stable_sort(out.sky.begin(), out.sky.end(),
                     [](const SkyLayer& a, const SkyLayer& b) { return a.order < b.order; });
}

float ringJumpHeight(float t) { return t >= 0.0f && t < kJumpTime ? 0.15f * std::sin(kPi * t / kJumpTime) : 0.0f; }

float lidOpenAngle(float t) {
    // Eases out with a small overshoot, so the lid seems to swing rather than slide.
    const float u = std::clamp(t / kLidTime, 0.0f, 1.0f);
    const float c1 = 1.4f, c3 = c1 + 1.0f;
    const float eased = 1.0f + c3 * std::pow(u - 1.0f, 3.0f) + c1 * std::pow(u - 1.0f, 2.0f);
    return 105.0f * eased;
}

}  // namespace engine::render
