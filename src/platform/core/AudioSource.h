#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {

// Plays a sound clip by name. With playOnEnable it sounds each time its object becomes active.
// Each play takes the pitch and volume set at that moment, so a caller may change them between
// plays (a note that climbs with a streak).
class AudioSource : public Component {
public:
    bool ticks() const override { return false; }
    AudioSource() = default;
    explicit AudioSource(std::string clipName, bool onEnable = false)
        : clip(std::move(clipName)), playOnEnable(onEnable) {}

    std::string clip;
    bool playOnEnable = false;
    float pitch = 1.0f;  // 2 is an octave up
    float volume = 1.0f;
    int playCount = 0;

    void play();
    void onEnable() override {
        if (playOnEnable) play();
    }
};

}  // namespace engine
