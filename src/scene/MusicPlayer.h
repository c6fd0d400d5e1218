#pragma once

#include "platform/core/Component.h"

// Keeps the soft music loop playing while the player has music on: the settings key "music"
// (1 on, 0 off; on when it was never set), which the settings panel toggles. Read every frame, so
// a change is heard at once.
class MusicPlayer : public engine::Component {
public:
    static constexpr const char* kSetting = "music";
    static constexpr const char* kClip = "music";

    void onStart() override { update(0.0f); }
    void update(float dt) override;
};
