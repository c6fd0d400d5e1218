#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"

namespace engine::render {

// What a sound device plays after a frame, the same on every backend: the frame's sound events
// while the player has sound on, and the scene's music while music is on (empty: none).
struct SoundCues {
    std::vector<Engine::SoundEvent> effects;
    std::string music;
};

// Takes the frame's sound events from the engine, which keeps none of them whatever is played.
SoundCues takeSoundCues(Engine& engine);

}  // namespace engine::render
