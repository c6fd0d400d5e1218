#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// The safety floor at the foot of the tower: it catches the ball three times in a run, then
// breaks. While the menu holds the run it catches the ball without counting.
class MultiStairBottom : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::ObjectRef secureBar;

    void Collide();
    int contacts() const { return c; }

private:
    int c = 0;
};
