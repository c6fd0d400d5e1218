#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// Shows the wallet's coin count, read every frame from the scene's start on.
class CoinLabel : public engine::Component {
public:
    engine::Ref<engine::TextLabel> coinText;
    void onStart() override;
    void update(float dt) override;
};
