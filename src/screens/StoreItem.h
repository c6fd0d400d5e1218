#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

class StoreGridManager;
class StoreItemObject;

// One cell of a store grid: shows a catalogue item as active, owned, locked or buyable, and
// carries the cell's three actions (buy with coins, buy by watching a rewarded ad, activate).
// UpdateGUI only turns on what the item's state shows (and, for an owned item, turns the buy
// group off); the cell template starts with the rest hidden.
class StoreItem : public engine::Component {
public:
    engine::Ref<engine::Image> image;
    engine::Ref<engine::TextLabel> coinAmount_buyButtons;
    engine::ObjectRef buyButtons;
    engine::ObjectRef buyWithAd;
    engine::ObjectRef unlockWarning;
    engine::ObjectRef activateButton;
    engine::ObjectRef activeIcon;
    engine::ObjectRef background;
    std::string ownedBackground;
    std::string activeBackground;
    // The item's name as the player reads it.
    engine::Ref<engine::TextLabel> nameText;
    // What the cell shows when its price is tapped without the coins for it; the purchase itself
    // does nothing then.
    std::function<void()> shortOfCoins;

    bool ticks() const override { return false; }

    void Init(StoreGridManager* _gridManager, StoreItemObject* _storeItemObject);
    void UpdateGUI();

    void BuyWithCoin();
    void BuyWithAd();
    void ActivateItem();

    const StoreItemObject* item() const { return storeItemObject; }
    // "basicBall" reads "Basic": the catalogue name without its "Ball", capitalised.
    static std::string DisplayName(const std::string& catalogueName);

private:
    void SetImage();
    bool IsLocked() const;
    void SetLocked();

    StoreItemObject* storeItemObject = nullptr;
    engine::Ref<StoreGridManager> gridManager;
};
