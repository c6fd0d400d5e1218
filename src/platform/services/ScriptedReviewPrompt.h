#pragma once

#include "platform/services/ReviewPrompt.h"

namespace services {

// Counts the requests.
class ScriptedReviewPrompt : public ReviewPrompt {
public:
    int requests = 0;
    void requestReview() override { ++requests; }
};

}  // namespace services
