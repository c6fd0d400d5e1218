#pragma once

#include "platform/core/Component.h"
#include "platform/core/Resources.h"

// Placed in the game scene: makes the persistent ad manager from its template the first time
// the scene loads. Every later load finds it by its tag and makes no second one.
class AdManagerHandler : public engine::Component {
public:
    const engine::Template* adManager = nullptr;

    void onCreate() override;
    bool ticks() const override { return false; }
};
