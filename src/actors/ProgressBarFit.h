#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;

// Stretches the level progress bars, on the frame that holds them, so that the bar of a level's
// top ring reaches the top bubble. The run fills them in whole steps of 800 div the ring count,
// which leaves the last landing up to a step or two short of 800 units; the steps themselves stay
// as the run counts them.
class ProgressBarFit : public engine::Component {
public:
    float span = 881.0f;  // canvas units from the bars' foot to just under the top bubble's edge

    void update(float dt) override;
    // The frame's vertical scale for a level of `maxcount` rings.
    static float scaleFor(int maxcount, float span);

private:
    engine::Ref<ActiveRun> run_;
};
