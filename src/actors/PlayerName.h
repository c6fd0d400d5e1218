#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// Keeps a name label turned toward the main camera.
class PlayerName : public engine::Component {
public:
    void update(float dt) override;

private:
    engine::ObjectRef camera_;
};
