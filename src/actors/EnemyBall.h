#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The VS opponent's ball; holds its name label. Its moves belong to the run controller.
class EnemyBall : public engine::Component {
public:
    bool ticks() const override { return false; }
    engine::Ref<engine::TextLabel> nickname;
};
