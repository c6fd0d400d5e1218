/*
 * Draws one catalogue entry as a store cell and carries out the player's taps on it. Init ties the
 * cell to its grid and entry and names its buttons; after that UpdateGUI derives the look from the
 * entry's current state, so it has to run again whenever that state changes. Buying with coins
 * redraws this cell alone, activating redraws the grid, and the ad path only starts the ad here.
 */
#include "screens/StoreItem.h"

#include <cctype>

#include "ads/AdManager.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "screens/StoreGridManager.h"
#include "store/CoinManager.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

namespace {

void nameButton(const engine::ObjectRef& obj, std::string name) {
    if (auto* button = obj ? obj->getComponent<engine::Button>() : nullptr) button->name = std::move(name);
}

}  // namespace

std::string StoreItem::DisplayName(const std::string& catalogueName) {
    std::string name = catalogueName;
    // The size test keeps a name that is just "Ball" from becoming empty. "basicBall" has 9
    // characters, is cut to 5 and ends up as "Basic".
    if (name.size() > 4 && name.ends_with("Ball")) name.resize(name.size() - 4);
    // The cast matters: toupper is undefined for a negative char, which a non-ASCII byte can be.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Keeps the entry's address without owning it, so the entry must outlive the cell. With a null
// entry the cell stays as the template made it, and the actions do nothing.
void StoreItem::Init(StoreGridManager* _gridManager, StoreItemObject* _storeItemObject) {
    gridManager = _gridManager;
    storeItemObject = _storeItemObject;
    if (storeItemObject) {
        if (nameText) nameText->text = DisplayName(storeItemObject->name);
        // Every cell's buttons show the same words; a script (or a test) taps them by these.
        nameButton(buyButtons, "buy " + storeItemObject->name);
        nameButton(buyWithAd, "ad " + storeItemObject->name);
        nameButton(activateButton, "use " + storeItemObject->name);
    }
    UpdateGUI();
}

void StoreItem::SetImage() {
    if (image) image->sprite = storeItemObject->storeImagePath;
}

bool StoreItem::IsLocked() const {
    const StoreLock& lock = storeItemObject->storeLock;
    // Level numbers here are levelId + 1. For a count of 5, levelId 3 gives 4 and stays locked,
    // while levelId 4 gives 5 and unlocks. Callers must have checked storeItemObject first.
    return lock.lockType == LockType::Level && LevelManager::levelId + 1 < lock.count;
}

void StoreItem::SetLocked() {
    if (!unlockWarning) return;
    unlockWarning->setActive(true);
    const StoreLock& lock = storeItemObject->storeLock;
    if (lock.lockType != LockType::Level) return;
    if (auto* text = unlockWarning->getComponentInChildren<engine::TextLabel>())
        text->text = "Level\n" + std::to_string(lock.count);
}

void StoreItem::UpdateGUI() {
    if (!storeItemObject) return;
    SetImage();
    const StoreItemObject& item = *storeItemObject;
    // Ownership is tested before the lock, so an owned item stays usable even if its level has not
    // been reached.
    if (item.owned) {
        if (background)
            if (auto* back = background->getComponent<engine::Image>())
                back->sprite = item.active ? activeBackground : ownedBackground;
        if (activateButton) {
            activateButton->setActive(true);
            // The active item's button stays visible but cannot be pressed.
            if (auto* button = activateButton->getComponent<engine::Button>()) button->interactable = !item.active;
        }
        if (activeIcon) activeIcon->setActive(item.active);
        if (buyButtons) buyButtons->setActive(false);
        // An owned item is bought no more, by coins or by an ad.
        if (buyWithAd) buyWithAd->setActive(false);
        return;
    }
    if (IsLocked()) {
        SetLocked();
        return;
    }
    if (buyButtons) buyButtons->setActive(true);
    if (buyWithAd) {
        AdManager* ads = AdManager::Find(engine());
        // Readiness is sampled only here; an ad that loads later shows on the next UpdateGUI.
        buyWithAd->setActive(ads && ads->IsRewardedReady());
    }
    if (coinAmount_buyButtons) coinAmount_buyButtons->text = std::to_string(item.coinAmount);
}

void StoreItem::BuyWithCoin() {
    if (!storeItemObject) return;
    const StoreItemObject& item = *storeItemObject;
    if (CoinManager::GetCoin() < item.coinAmount) {
        if (shortOfCoins) shortOfCoins();
        return;
    }
    // Logged before the price is taken, so current_coin is the balance before the purchase: 500
    // coins and a price of 200 log 500.
    services::Locator::analytics().logEvent("Item_Buy", {{"item_type", std::string(itemTypeName(item.itemType))},
                                                         {"item_name", item.name},
                                                         {"buy_method", "coin"},
                                                         {"current_coin", CoinManager::GetCoin()}});
    CoinManager::AddCoin(-item.coinAmount);
    StoreResource::OwnStoreItem(item.name);
    UpdateGUI();
}

void StoreItem::BuyWithAd() {
    if (!storeItemObject || storeItemObject->owned) return;
    // Nothing is granted at this point; the catalogue name goes along as the reward, the kind of
    // name OwnItemWithAd looks up.
    if (AdManager* ads = AdManager::Find(engine())) ads->ShowReward(storeItemObject->name);
}

void StoreItem::ActivateItem() {
    if (!storeItemObject) return;
    const StoreItemObject& item = *storeItemObject;
    StoreResource::ActivateItem(item.itemType, item.name);
    services::Locator::analytics().logEvent(
        "Item_Activate", {{"item_type", std::string(itemTypeName(item.itemType))}, {"item_name", item.name}});
    // The whole grid is redrawn because another cell may still show itself as the active one.
    if (StoreGridManager* grid = gridManager.get()) grid->UpdateItems();
}
