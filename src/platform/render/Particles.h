#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {
class ParticleEffect;
}

namespace engine::render {

struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.1f;  // world units across
    glm::vec4 colour{1.0f};
};

// Particles are a pure function of time: each one's path follows from its index and the
// effect's play count, so nothing is simulated or stored between frames.
//
// "sparks": a burst from the effect's position over `duration` after lastPlayTime.
// "fountain": a steady spray of colourful particles; `activeSince` is when the renderer first
// saw the effect active, so the spray starts from the ground instead of appearing mid-air.
void emitParticles(const ParticleEffect& effect, const glm::vec3& origin, double now, double activeSince,
                   std::vector<Particle>& out);

}  // namespace engine::render
