#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class MainMenuManager;
class StoreTabManager;

// Where a house ad's PLAY NOW takes the player: "vs" to the VS menu, "endless" into an endless
// run, a skin's catalogue name to that skin in the store. An ad over a run goes to the menu
// first, and the store opens there.
class PromotionLinks : public engine::Component {
public:
    engine::Ref<MainMenuManager> menu;
    engine::Ref<StoreTabManager> store;

    void update(float dt) override;
    void Open(const std::string& link);
    // Opens the store on the balls tab, scrolled to the skin's cell.
    void ShowInStore(const std::string& skin);

    // A skin to show once the menu is up; it outlives the reload into the menu.
    static std::string pendingSkin;
};
