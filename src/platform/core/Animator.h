#pragma once

#include <string>

#include "platform/core/Component.h"

namespace engine {

// Plays named animation states; the renderer poses the object from the state and the time
// since it was played.
class Animator : public Component {
public:
    bool ticks() const override { return false; }
    std::string state;
    int playCount = 0;
    double stateStart = -1.0;

    void play(const std::string& stateName);
    float stateTime() const;
};

}  // namespace engine
