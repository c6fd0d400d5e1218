#pragma once

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace engine {

// A perspective camera looking along its object's +z.
class Camera : public Component {
public:
    bool ticks() const override { return false; }
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearPlane = 0.1f;
    float farPlane = 300.0f;
    Color background{0.1f, 0.1f, 0.2f, 1.0f};
};

}  // namespace engine
