#pragma once

#include "actors/RunView.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ActiveRun;

// A bot that plays a run the way a finger would: press, drag and release, with the pointer's x in
// pixels, deciding only from what a player sees — the ball's height and the angles of the rings
// and coins around it.
class AutoPlayer : public engine::Component {
public:
    // How far a ring must be turned from the ball's column to let the ball rise past it.
    float clearance = 58.0f;

    void onStart() override;
    void update(float dt) override;

    int presses() const { return presses_; }

private:
    void drag(float turn);

    engine::Ref<ActiveRun> creator_;
    RunWatcher watcher_;
    bool holding_ = false;
    float pressX_ = 0.0f;
    float pressYaw_ = 0.0f;
    int presses_ = 0;
};
