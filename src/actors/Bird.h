#pragma once

#include "platform/core/Component.h"

// A bird that starts somewhere beside the tower and flies steadily toward negative z.
class Bird : public engine::Component {
public:
    void onStart() override;
    void fixedUpdate(float dt) override;
};
