#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

// One stair ring: its own turning rate, its index in a VS tower, its parts and its small coin.
class StairBase : public engine::Component {
public:
    float rotSpeed = 0.0f;
    int id = 0;
    engine::ObjectRef tube;
    engine::ObjectRef pipe;
    engine::ObjectRef stair;
    engine::ObjectRef smallCoin;
    bool last = false;

    void onStart() override;
    void fixedUpdate(float dt) override;
    // Makes this a ring that turns by itself.
    void SetRotate();
};
