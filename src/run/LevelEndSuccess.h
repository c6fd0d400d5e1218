#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The success screen's offer: for ten seconds a rewarded ad may triple the run's coins; the
// next button joins the offer once its bar is 0.15 full and stays alone when the offer closes.
// At levels 7 and 30 it also asks for a store review.
class LevelEndSuccess : public engine::Component {
public:
    engine::ObjectRef coinButton;
    engine::Ref<engine::Image> coinBar;
    engine::ObjectRef nextButton;
    engine::ObjectRef reqRat;
    engine::ObjectRef VSModeStats;
    engine::ObjectRef VSButton;
    engine::ObjectRef LevelsButton;
    bool start = false;
    bool done = false;

    void onStart() override;
    void update(float dt) override;

    // Called right after the screen is made active.
    void Show();
    // Closes the offer for the rest of the scene's life: only the next button shows.
    void Done();
};
