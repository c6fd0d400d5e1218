#pragma once

#include <string>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace engine {

// A burst of particles at the object; the renderer animates it from the time of the last play.
class ParticleEffect : public Component {
public:
    bool ticks() const override { return false; }
    std::string look = "sparks";
    Color color;
    int playCount = 0;
    double lastPlayTime = -1.0;
    float duration = 0.6f;

    void play();
};

}  // namespace engine
