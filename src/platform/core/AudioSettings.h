#pragma once

namespace engine {

// What the player lets the speakers play. The game sets it from its settings; the sound device
// reads it, so a backend needs nothing of the game to stay quiet.
struct AudioSettings {
    bool sound = true;  // the game's sound effects
    bool music = true;  // the background music
};

}  // namespace engine
