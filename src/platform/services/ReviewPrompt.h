#pragma once

namespace services {

// The store-review prompt. The platform decides whether and when it really shows: a phone's
// store limits how often, the desktop card shows once a launch and never after an answer.
class ReviewPrompt {
public:
    virtual ~ReviewPrompt() = default;
    virtual void requestReview() = 0;
};

}  // namespace services
