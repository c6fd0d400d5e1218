#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// The safety floor at the foot of the tower: it catches the ball three times, then breaks.
class MultiStairBottom : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::ObjectRef secureBar;

    void Collide();
    int contacts() const { return c; }

private:
    int c = 0;
};
