#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// One stair piece of a ring; the ball counts it once, on its first landing.
class Stair : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::ObjectRef particle;
    bool finished = false;

    // On every landing: the climbed colour, the particles and the ring's jump.
    void SetCollided();
};
