#pragma once

#include <deque>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

namespace engine {
class Engine;
}

// The run in play as the actors see it: what the ball, the bots and the run's counters read of
// it, and what the ball tells it. The run controller on the main camera is the one there is; the
// actors know it only through this face, so they need nothing of the run's screens and payouts.
class ActiveRun : public engine::Component {
public:
    engine::ObjectRef ball;
    engine::ObjectRef Cylinder;
    engine::ObjectRef fountainWin;
    std::deque<engine::ObjectRef> stairs;  // the rings still standing, from the bottom up
    engine::Ref<engine::TextLabel> scoreText;
    engine::Ref<engine::TextLabel> currentCoin_UI;
    int score = 0;
    int currentCoin = 0;
    int colCount = 0;
    int maxcount = 0;
    bool finish = false;
    bool successFinish = false;
    bool chestExists = false;

    // The landing handler: the ball calls it on the first landing on each stair piece.
    virtual void ColIncrease(engine::GameObject& obj) = 0;
    virtual void IncreaseCurrentCoin(int count) = 0;
    // Ends the run: saves, screens and analytics by game type. A run that has ended takes no
    // further end until a continue resumes it.
    virtual void EndGame(bool success) = 0;
    // The run has ended, its result screen is up and no coins are still on their way.
    virtual bool endShown() const = 0;

    // The run on the main camera, or null while there is none.
    static ActiveRun* Find(const engine::Engine& engine);
};
