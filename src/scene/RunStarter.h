#pragma once

#include "platform/core/Component.h"

// Lets a run be played as soon as its scene starts, until the main menu takes over that job
// with its start control.
class RunStarter : public engine::Component {
public:
    void onStart() override;
};
