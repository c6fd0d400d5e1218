/*
 * Notes the latest state and its start on the engine clock; stateTime reads 0 before any play.
 */
#include "platform/core/Animator.h"

#include "platform/core/Engine.h"

namespace engine {

void Animator::play(const std::string& stateName) {
    state = stateName;
    ++playCount;
    stateStart = engine().time();
}

float Animator::stateTime() const { return stateStart < 0.0 ? 0.0f : static_cast<float>(engine().time() - stateStart); }

}  // namespace engine
