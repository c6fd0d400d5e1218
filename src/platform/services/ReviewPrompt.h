#pragma once

namespace services {

// The store-review prompt. The platform decides whether and when it really shows: a phone's
// store limits how often, the desktop card shows once a launch and never after an answer.
class ReviewPrompt {
public:
    virtual ~ReviewPrompt() = default;
    virtual void requestReview() = 0;
    // False where no rating page is set up: the game then offers no rating at all.
    virtual bool canRate() const { return true; }
};

}  // namespace services
