#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The wins, losses and win percentage of VS play, on the result screens.
class VSModeStat : public engine::Component {
public:
    engine::Ref<engine::TextLabel> win;
    engine::Ref<engine::TextLabel> lost;
    engine::Ref<engine::TextLabel> perc;

    // Refreshes the three labels from the stored tally.
    void Show();
};

// Whole per cent of runs won, dropping the fraction. The quotient is formed in 32-bit floats, so
// 53 wins of 100 read 52. No runs yet reads 0 (in floats 0 / 0 is NaN, which has no int value);
// so does a damaged tally whose quotient has none.
int winPercentage(int wins, int losses);
