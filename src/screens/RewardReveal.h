#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

class MainMenuManager;

// Shows the player the skin a random grant gave ("You got Tennis!") on the first frame of the
// scene that the grant reloads into.
class RewardReveal : public engine::Component {
public:
    engine::Ref<MainMenuManager> menu;
    engine::ObjectRef panel;
    engine::Ref<engine::TextLabel> title;
    engine::Ref<engine::Image> picture;

    void update(float dt) override;
    void Close();

private:
    bool looked_ = false;
};
