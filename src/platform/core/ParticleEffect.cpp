/*
 * Counts each play and stamps it with the engine's current time.
 */
#include "platform/core/ParticleEffect.h"

#include "platform/core/Engine.h"

namespace engine {

void ParticleEffect::play() {
    ++playCount;
    lastPlayTime = engine().time();
}

}  // namespace engine
