/*
 * Works out where the particles of an effect are at a given moment and appends them to the
 * caller's list. emitParticles picks one of three looks; each computes its particles directly from
 * the time and from hashes of the particle's index, so the same inputs give the same picture and
 * frames can be skipped freely. Sparks are timed from the last play, while the fountain and the
 * trail are timed from activeSince.
 */
#include "platform/render/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/ParticleEffect.h"

namespace engine::render {
namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr int kSparks = 22;
constexpr int kFountain = 140;
constexpr float kFountainPeriod = 1.8f;
constexpr float kGravity = -9.0f;
constexpr int kTrail = 24;
constexpr float kTrailSpacing = 0.12f;
constexpr float kTrailSpeed = 12.0f;  // the ball's launch speed for the final rise

// A repeatable number from 0 to 1, both included. The first argument names the particle and the
// second picks one of its independent values. Only 24 bits are kept, as many as a float holds
// exactly.
float unitHash(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

glm::vec3 brighter(const glm::vec3& c) { return glm::min(c * 1.15f + 0.15f, glm::vec3(1.0f)); }

void sparks(const ParticleEffect& e, const glm::vec3& origin, double now, std::vector<Particle>& out) {
    // A negative play time counts as not played, and the duration must be positive because it
    // divides below.
    if (e.lastPlayTime < 0.0 || e.duration <= 0.0f) return;
    // Subtracting in double and narrowing afterwards keeps the age precise when the clock is
    // large.
    const auto age = static_cast<float>(now - e.lastPlayTime);
    if (age < 0.0f || age > e.duration) return;
    const float life = age / e.duration;
    const glm::vec3 colour = brighter({e.color.r, e.color.g, e.color.b});
    for (int i = 0; i < kSparks; ++i) {
        // The factor 131 exceeds the number of sparks, so successive plays do not share seeds and
        // each burst looks different.
        const auto seed = static_cast<std::uint32_t>(e.playCount * 131 + i);
        const float angle = kTwoPi * unitHash(seed, 1);
        const float out_ = 1.4f + 2.2f * unitHash(seed, 2);
        const float up = 1.0f + 3.0f * unitHash(seed, 3);
        const glm::vec3 v{std::cos(angle) * out_, up, std::sin(angle) * out_};
        Particle p;
        // Position under constant gravity, from the launch velocity and the age alone.
        p.position = origin + v * age + glm::vec3(0.0f, 0.5f * kGravity * age * age, 0.0f);
        p.size = (0.09f + 0.08f * unitHash(seed, 4)) * (1.0f - life * 0.7f);
        p.colour = {colour, std::clamp(1.0f - life * life, 0.0f, 1.0f) * e.color.a};
        out.push_back(p);
    }
}

void fountain(const glm::vec3& origin, double now, double activeSince, std::vector<Particle>& out) {
    static const glm::vec3 palette[] = {{1.0f, 0.3f, 0.35f}, {1.0f, 0.82f, 0.2f},  {0.3f, 0.85f, 0.45f},
                                        {0.3f, 0.6f, 1.0f},  {0.95f, 0.45f, 0.9f}, {1.0f, 0.58f, 0.2f}};
    for (int i = 0; i < kFountain; ++i) {
        const auto seed = static_cast<std::uint32_t>(i);
        // Each particle relaunches every 1.8 seconds, shifted by its own offset so that they do
        // not start together. With offset 0.5 at time 4.0, floor(4.5 / 1.8) is 2, the launch was
        // at 3.6 - 0.5 = 3.1 and the age is 0.9.
        const double offset = kFountainPeriod * unitHash(seed, 9);
        const double cycles = std::floor((now + offset) / kFountainPeriod);
        const double born = cycles * kFountainPeriod - offset;
        if (born < activeSince) continue;  // this one's first launch is still to come
        const auto age = static_cast<float>(now - born);
        // Hashing with the cycle number gives each launch a new direction and speed.
        const auto round = static_cast<std::uint32_t>(cycles);
        const float angle = kTwoPi * unitHash(seed, round);
        const float spread = 0.4f + 1.6f * unitHash(seed, round + 77);
        const glm::vec3 v{std::cos(angle) * spread, 7.5f + 3.0f * unitHash(seed, round + 13), std::sin(angle) * spread};
        Particle p;
        p.position = origin + v * age + glm::vec3(0.0f, 0.5f * kGravity * age * age, 0.0f);
        p.size = 0.16f + 0.08f * unitHash(seed, 5);
        const float life = age / kFountainPeriod;
        // The colour moves on by one each cycle. Opacity stays full for two thirds of the flight,
        // then falls to 0 at the relaunch.
        p.colour = {palette[(i + round) % 6], std::clamp((1.0f - life) * 3.0f, 0.0f, 1.0f)};
        out.push_back(p);
    }
}

// A streak of fading dots under the ball as it shoots up the final rise; it grows from nothing
// at the moment the effect is switched on.
void trail(const ParticleEffect& e, const glm::vec3& origin, double now, double activeSince,
           std::vector<Particle>& out) {
    const auto on = static_cast<float>(now - activeSince);
    if (on < 0.0f) return;
    const glm::vec3 colour = brighter({e.color.r, e.color.g, e.color.b});
    for (int i = 0; i < kTrail; ++i) {
        const float back = kTrailSpacing * static_cast<float>(i);
        // After 0.125 seconds the rise is 1.5 units, so dots 0 to 12 are drawn; the full 24 appear
        // after about 0.23 seconds.
        if (back > on * kTrailSpeed) break;  // no longer than the rise so far
        const float fade = 1.0f - static_cast<float>(i) / kTrail;
        const auto seed = static_cast<std::uint32_t>(i);
        Particle p;
        p.position =
            origin + glm::vec3(0.08f * (unitHash(seed, 21) - 0.5f), -back, 0.08f * (unitHash(seed, 22) - 0.5f));
        p.size = 0.22f * fade;
        p.colour = {colour, fade * fade * e.color.a};
        out.push_back(p);
    }
}

}  // namespace

// Adds to the list without clearing it, so several effects can share one. Any look other than the
// two named ones is drawn as sparks.
void emitParticles(const ParticleEffect& effect, const glm::vec3& origin, double now, double activeSince,
                   std::vector<Particle>& out) {
    if (effect.look == "fountain")
        fountain(origin, now, activeSince, out);
    else if (effect.look == "trail")
        trail(effect, origin, now, activeSince, out);
    else
        sparks(effect, origin, now, out);
}

}  // namespace engine::render
