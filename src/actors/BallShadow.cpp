#include "actors/BallShadow.h"

#include <algorithm>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace {

constexpr float kDarkest = 0.45f;    // right under a resting ball
constexpr float kFadeHeight = 5.0f;  // the shadow is faintest from this height on
constexpr float kFaintest = 0.3f;    // of the darkest

// The top of one solid shape if the point lies over it.
std::optional<float> topUnder(const engine::GameObject& object, const glm::vec3& point, float margin) {
    const auto* c = object.getComponent<engine::Collider>();
    if (!c || c->isTrigger) return std::nullopt;
    const glm::mat4& toWorld = object.transform.localToWorld();
    const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(point, 1.0f)) - c->center;
    bool over = false;
    float topY = 0.0f;
    if (c->shape == engine::ShapeType::Box) {
        const glm::vec3 half = c->size * 0.5f;
        over = std::abs(local.x) <= half.x + margin && std::abs(local.z) <= half.z + margin;
        topY = half.y;
    } else if (c->shape == engine::ShapeType::Cylinder) {
        over = glm::length(glm::vec2(local.x, local.z)) <= c->size.x + margin;
        topY = c->size.y * 0.5f;
    }
    if (!over) return std::nullopt;
    const glm::vec3 top = glm::vec3(toWorld * glm::vec4(c->center + glm::vec3(local.x, topY, local.z), 1.0f));
    if (top.y > point.y) return std::nullopt;
    return top.y;
}

constexpr const char* kSurfaceTags[] = {"Stair", "MultiStair"};
constexpr int kShadowWatch = 1;  // the transforms' height-watch channel of the surfaces' order

}  // namespace

std::optional<float> BallShadow::surfaceBelow(const engine::Engine& engine, const glm::vec3& point, float margin) {
    std::optional<float> best;
    for (const char* tag : kSurfaceTags)
        for (const engine::GameObject* o : engine.findAllWithTag(tag))
            if (const std::optional<float> top = topUnder(*o, point, margin); top && (!best || *top > *best))
                best = top;
    return best;
}

void BallShadow::Surfaces::rebuild(const engine::Engine& engine) {
    entries_.clear();
    tallest_ = 0.0f;
    tilt_ = 0.0f;
    for (const char* tag : kSurfaceTags)
        for (engine::GameObject* o : engine.allWithTag(tag)) {
            const auto* c = o->getComponent<engine::Collider>();
            if (!c || c->isTrigger || !(c->shape == engine::ShapeType::Box || c->shape == engine::ShapeType::Cylinder))
                continue;
            // The height row of the world matrix bounds every point of the shape, so the top
            // topUnder finds lies within [low, high].
            engine::Transform& t = o->transform;
            t.setHeightWatched(true, kShadowWatch);
            const glm::mat4& m = t.localToWorld();
            const glm::vec3 row{m[0][1], m[1][1], m[2][1]};
            const glm::vec3 a = glm::abs(row);
            const float middle = glm::dot(row, c->center) + m[3][1];
            const float reach = c->shape == engine::ShapeType::Box
                                    ? 0.5f * glm::dot(a, c->size)
                                    : 0.5f * c->size.y * a.y + c->size.x * std::sqrt(row.x * row.x + row.z * row.z);
            // The slack covers the rounding of the top's point.
            const float slack = 1e-3f * (1.0f + std::abs(middle) + reach);
            entries_.push_back({middle - reach - slack, middle + reach + slack, o});
            tallest_ = std::max(tallest_, entries_.back().high - entries_.back().low);
            // A margin widens the shape sideways, which a tilted shape turns partly into height.
            tilt_ = std::max(tilt_, a.x + a.z);
        }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) { return x.high > y.high; });
    taggings_ = engine.taggings();
    heightChanges_ = engine::Transform::watchedHeightChanges(kShadowWatch);
    built_ = true;
    ++rebuilds_;
}

std::optional<float> BallShadow::Surfaces::below(const engine::Engine& engine, const glm::vec3& point, float margin) {
    if (!built_ || engine.taggings() != taggings_ ||
        engine::Transform::watchedHeightChanges(kShadowWatch) != heightChanges_)
        rebuild(engine);
    const float widen = margin * tilt_;
    // Shapes whose top reaches above point.y + tallest_ start above the point altogether.
    const float start = point.y + tallest_ + 2.0f * widen;
    auto it =
        std::lower_bound(entries_.begin(), entries_.end(), start, [](const Entry& e, float y) { return e.high > y; });
    std::optional<float> best;
    for (; it != entries_.end(); ++it) {
        if (best && it->high + widen < *best) break;  // nothing from here on reaches the best top
        if (it->low - widen > point.y) continue;
        const engine::GameObject* object = it->object.get();
        if (!object) continue;
        const engine::GameObject& o = *object;
        if (o.destroyRequested() || !o.activeInHierarchy()) continue;
        if (const std::optional<float> top = topUnder(o, point, margin); top && (!best || *top > *best)) best = top;
    }
    return best;
}

float BallShadow::strengthAt(float height) {
    const float t = std::clamp(height / kFadeHeight, 0.0f, 1.0f);
    return kDarkest * (1.0f - (1.0f - kFaintest) * t);
}

float BallShadow::radiusAt(float height) { return 0.34f + 0.05f * std::clamp(height, 0.0f, 5.0f); }

void BallShadow::update(float) {
    const glm::vec3 p = transform().position();
    const std::optional<float> top = surfaces_.below(engine(), p, ballRadius * 0.5f);
    if (!top) {
        strength = 0.0f;
        return;
    }
    const float height = std::max(0.0f, p.y - ballRadius - *top);
    receiverHeight = *top;
    strength = strengthAt(height);
    radius = radiusAt(height);
}
