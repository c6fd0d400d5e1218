#pragma once

#include <string>

#include "platform/core/Component.h"

// The bot's hand on the menu: when the start control shows, it presses and releases it through
// the engine's pointer, as a finger would, so a bot run starts the way a player's does.
class StartPressBot : public engine::Component {
public:
    // The start control's text.
    std::string startText = "PLAY";

    void update(float dt) override;
    int presses() const { return presses_; }

private:
    bool holding_ = false;
    int presses_ = 0;
};
