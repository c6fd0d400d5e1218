#pragma once

#include "run/EndScreenOffer.h"

// The failure screen's and the endless result screen's offer: for three seconds a rewarded ad
// may continue the run, beside the restart button. The offer is made at most once per scene load.
class LevelEndFail : public EndScreenOffer {
public:
    engine::ObjectRef continueButton;
    engine::Ref<engine::Image> continueBar;
    engine::ObjectRef restartButton;

    LevelEndFail() : EndScreenOffer(3.0f) {}

    // Called right after the screen is made active.
    void Show();

protected:
    engine::GameObject* offerButton() const override { return continueButton.get(); }
    engine::Image* offerBar() const override { return continueBar.get(); }
    engine::GameObject* plainButton() const override { return restartButton.get(); }
};
