#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// Shows the wallet's coin count, read every frame.
class CoinLabel : public engine::Component {
public:
    engine::Ref<engine::TextLabel> coinText;
    void update(float dt) override;
};
