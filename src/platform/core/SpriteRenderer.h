#pragma once

#include <string>

#include <glm/glm.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"

namespace engine {

// A flat picture in the 3D scene (the sky gradient, the star layer). Its opacity is held as
// given, even outside 0 to 1; the renderer clamps what it draws.
class SpriteRenderer : public Component {
public:
    bool ticks() const override { return false; }
    std::string sprite;
    Color color;
    glm::vec2 size{1.0f, 1.0f};
    int order = 0;  // drawn from low to high, behind the meshes when negative
};

}  // namespace engine
