#pragma once

#include "run/EndScreenOffer.h"

// The success screen's offer: for ten seconds a rewarded ad may triple the run's coins, beside
// the next button. At levels 7 and 30 it also asks for a store review.
class LevelEndSuccess : public EndScreenOffer {
public:
    engine::ObjectRef coinButton;
    engine::Ref<engine::Image> coinBar;
    engine::ObjectRef nextButton;
    engine::ObjectRef reqRat;

    LevelEndSuccess() : EndScreenOffer(10.0f) {}

    // Called right after the screen is made active.
    void Show();

protected:
    engine::GameObject* offerButton() const override { return coinButton.get(); }
    engine::Image* offerBar() const override { return coinBar.get(); }
    engine::GameObject* plainButton() const override { return nextButton.get(); }
};
