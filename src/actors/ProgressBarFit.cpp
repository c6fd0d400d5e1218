/*
 * Looks for the run until one is found, then scales the frame vertically by its ring count.
 */
#include "actors/ProgressBarFit.h"

#include "actors/ActiveRun.h"
#include "platform/core/Engine.h"

float ProgressBarFit::scaleFor(int maxcount, float span) {
    if (maxcount < 2) return 1.0f;
    // Integer steps: 30 rings give 29 * 26 = 754, so span 881 scales by about 1.17.
    const int full = (maxcount - 1) * (800 / maxcount);  // the bar on the top ring, as the run sets it
    // Above 800 rings the step is 0, so the scale stays 1.
    return full > 0 ? span / static_cast<float>(full) : 1.0f;
}

void ProgressBarFit::update(float) {
    if (!run_) run_ = ActiveRun::Find(engine());
    const float scale = run_ ? scaleFor(run_->maxcount, span) : 1.0f;
    const glm::vec3 s{1.0f, scale, 1.0f};
    if (transform().localScale() != s) transform().setLocalScale(s);
}
