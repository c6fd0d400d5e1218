/*
 * Swaps the frame's sound events out of the engine, so that muted ones are dropped, never played
 * late.
 */
#include "platform/render/SoundCues.h"

namespace engine::render {

SoundCues takeSoundCues(Engine& engine) {
    SoundCues cues;
    if (engine.audio().sound) cues.effects.swap(engine.soundEvents());
    engine.soundEvents().clear();
    if (engine.audio().music) cues.music = engine.music();
    return cues;
}

}  // namespace engine::render
