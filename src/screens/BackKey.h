#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class MainMenuManager;
class PauseManager;
class StoreTabManager;

// What the back key (Escape on a desktop) does, one step at a time: it ends a pause, closes the
// panel that is open, takes the VS menu back to the levelled one, leaves a run (or its result
// screen) for the menu, and only from the menu itself ends the game. While an ad covers the
// game the key is the ad's alone.
class BackKey : public engine::Component {
public:
    engine::Ref<MainMenuManager> menu;
    engine::Ref<PauseManager> pause;
    engine::Ref<StoreTabManager> store;
    // The other panels the menu opens (info, challenges, settings), closed by hiding them.
    std::vector<engine::ObjectRef> panels;

    void update(float dt) override;
    void Back();
};
