#pragma once

#include "platform/core/Component.h"

namespace engine {

// A soft round shadow that its object casts straight down onto one flat surface: the renderer
// darkens the upward faces at `receiverHeight` under the object, most at the middle. Whoever
// owns it says which surface is below and how dark the shadow is (0 hides it).
class BlobShadow : public Component {
public:
    bool ticks() const override { return false; }
    float radius = 0.4f;
    float strength = 0.0f;  // 0 to 1: how much light it takes at its middle
    float receiverHeight = 0.0f;
};

}  // namespace engine
