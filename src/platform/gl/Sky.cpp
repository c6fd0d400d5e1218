#include "platform/gl/Sky.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/QuadBatch.h"

namespace engine::gl {
namespace {

constexpr int kBands = 16;
constexpr int kStars = 150;

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float hash(int i, int salt) {
    const float s = std::sin(static_cast<float>(i) * 12.9898f + static_cast<float>(salt) * 78.233f) * 43758.5453f;
    return s - std::floor(s);
}

}  // namespace

float layerOpacity(float a) { return std::isnan(a) ? 0.0f : std::clamp(a, 0.0f, 1.0f); }

Sky::Sky(const glm::vec3& background, const std::vector<SkyLayer>& layers)
    : top_(background * 0.82f), bottom_(glm::mix(background, glm::vec3(1.0f), 0.35f)) {
    // Stars are drawn over every gradient, whatever the order, since they are points of light.
    for (const SkyLayer& l : layers) {
        if (l.mode == SkyMode::Gradient)
            gradients_.push_back(l);
        else
            stars_ = std::max(stars_, layerOpacity(l.colour.a));
    }
}

glm::vec3 Sky::colourAt(float y) const {
    glm::vec3 c = glm::mix(bottom_, top_, smooth(0.0f, 1.0f, y));
    for (const SkyLayer& l : gradients_) {
        // Each tint is a gradient of its own: its colour overhead, paling to a hazy glow at
        // the horizon, so every palette colour makes a sky rather than a flat wash.
        const glm::vec3 tint(l.colour.r, l.colour.g, l.colour.b);
        const glm::vec3 layer = glm::mix(glm::mix(tint, glm::vec3(1.0f), 0.45f), tint, smooth(-0.15f, 1.0f, y));
        c = glm::mix(c, layer, layerOpacity(l.colour.a));
    }
    // As the stars come out the sky overhead deepens towards night, leaving a glow below.
    const float night = 0.85f * stars_ * smooth(0.1f, 1.0f, y);
    return glm::mix(c, glm::vec3(0.06f, 0.07f, 0.25f) + 0.15f * c, night);
}

void Sky::addTo(QuadBatch& batch, float width, float height, float time) const {
    for (int i = 0; i < kBands; ++i) {
        const float y0 = static_cast<float>(i) / kBands, y1 = static_cast<float>(i + 1) / kBands;
        const float top = height * (1.0f - y1), bottom = height * (1.0f - y0);
        const glm::vec3 corners[4] = {{0, bottom, 0}, {width, bottom, 0}, {width, top, 0}, {0, top, 0}};
        const glm::vec4 lo(colourAt(y0), 1.0f), hi(colourAt(y1), 1.0f);
        const glm::vec4 colours[4] = {lo, lo, hi, hi};
        batch.addShaded(corners, colours);
    }
    addStars(batch, width, height, time);
}

void Sky::addStars(QuadBatch& batch, float width, float height, float time) const {
    if (stars_ <= 0.0f) return;
    QuadStyle star;
    star.kind = QuadKind::Particle;
    const float unit = height / 960.0f;
    for (int i = 0; i < kStars; ++i) {
        const float x = hash(i, 1), y = 1.0f - std::pow(hash(i, 2), 1.6f);  // denser towards the top
        const float twinkle = 0.6f + 0.4f * std::sin(time * (1.0f + 2.5f * hash(i, 3)) + 40.0f * hash(i, 4));
        star.colour = {1.0f, 0.97f, 0.88f, stars_ * twinkle * smooth(0.05f, 0.5f, y)};
        const float r = unit * (1.5f + 3.0f * hash(i, 5) * hash(i, 5));
        const float cx = x * width, cy = (1.0f - y) * height;
        batch.addScreenRect({cx - r, cy - r, 2 * r, 2 * r}, star);
    }
}

}  // namespace engine::gl
