#pragma once

#include "platform/core/Component.h"

// Keeps a name label turned toward the main camera.
class PlayerName : public engine::Component {
public:
    void update(float dt) override;
};
