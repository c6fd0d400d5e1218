/*
 * Lets a test choose whether rating is offered and see how often a review was asked for.
 */
#pragma once

#include "platform/services/ReviewPrompt.h"

namespace services {

// Counts the requests.
class ScriptedReviewPrompt : public ReviewPrompt {
public:
    int requests = 0;
    bool rateable = true;
    void requestReview() override { ++requests; }
    bool canRate() const override { return rateable; }
};

}  // namespace services
