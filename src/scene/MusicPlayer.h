#pragma once

#include "platform/core/Component.h"

// Puts the soft music loop under the game scene. Whether it is heard is the player's: the
// settings key "music" (1 on, 0 off, absent on), which the settings put into the engine's audio
// settings and the sound device follows.
class MusicPlayer : public engine::Component {
public:
    static constexpr const char* kClip = "music";

    void onStart() override;
};
