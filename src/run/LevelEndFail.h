#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The failure screen's and the endless result screen's offer: for three seconds a rewarded ad
// may continue the run; the restart button joins the offer once its bar is 0.15 full and stays
// alone when the offer closes. The offer is made at most once per scene load.
class LevelEndFail : public engine::Component {
public:
    engine::ObjectRef continueButton;
    engine::Ref<engine::Image> continueBar;
    engine::ObjectRef restartButton;
    engine::ObjectRef VSModeStats;
    engine::ObjectRef VSButton;
    engine::ObjectRef LevelsButton;
    bool start = false;
    bool done = false;

    void onStart() override;
    void update(float dt) override;

    // Called right after the screen is made active.
    void Show();
    // Closes the offer for the rest of the scene's life: only the restart button shows.
    void Done();
};
