#pragma once

#include <glm/glm.hpp>

#include "platform/core/Component.h"

namespace engine {

// Stretches the object's own meshes along the world's axes about the object's position: a
// squash that stays upright however the object turns (a spinning ball flattening as it lands).
class WorldStretch : public Component {
public:
    bool ticks() const override { return false; }
    glm::vec3 scale{1.0f};
};

}  // namespace engine
