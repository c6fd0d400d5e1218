#include "actors/BallShadow.h"

#include <algorithm>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"

namespace {

constexpr float kDarkest = 0.45f;   // right under a resting ball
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

}  // namespace

std::optional<float> BallShadow::surfaceBelow(const engine::Engine& engine, const glm::vec3& point, float margin) {
    std::optional<float> best;
    for (const char* tag : {"Stair", "MultiStair"})
        for (const engine::GameObject* o : engine.findAllWithTag(tag))
            if (const std::optional<float> top = topUnder(*o, point, margin); top && (!best || *top > *best)) best = top;
    return best;
}

float BallShadow::strengthAt(float height) {
    const float t = std::clamp(height / kFadeHeight, 0.0f, 1.0f);
    return kDarkest * (1.0f - (1.0f - kFaintest) * t);
}

float BallShadow::radiusAt(float height) { return 0.34f + 0.05f * std::clamp(height, 0.0f, 5.0f); }

void BallShadow::update(float) {
    const glm::vec3 p = transform().position();
    const std::optional<float> top = surfaceBelow(engine(), p, ballRadius * 0.5f);
    if (!top) {
        strength = 0.0f;
        return;
    }
    const float height = std::max(0.0f, p.y - ballRadius - *top);
    receiverHeight = *top;
    strength = strengthAt(height);
    radius = radiusAt(height);
}
