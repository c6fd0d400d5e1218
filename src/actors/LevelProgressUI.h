#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The current and the next level number at the ends of the run's progress bar.
class LevelProgressUI : public engine::Component {
public:
    engine::Ref<engine::TextLabel> low;
    engine::Ref<engine::TextLabel> high;
    void onStart() override;
};
