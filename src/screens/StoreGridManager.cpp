/*
 * Fills a scroll area with store cells and keeps them in step with the catalogue. At scene start
 * it sizes the area, then stamps the template once per entry of its item type and hands the cell
 * that entry. The cells read the shared entries, so a change to one shows only after a redraw:
 * UpdateItems runs when a cell activates its item and when an ad has paid for one.
 */
#include "screens/StoreGridManager.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Ui.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "screens/StoreItem.h"
#include "store/CoinManager.h"
#include "store/StoreResource.h"

void StoreGridManager::onStart() {
    // Taken by reference because each cell keeps the address of its entry; the vector must not
    // reallocate while cells exist.
    std::vector<StoreItemObject>& catalogue = StoreResource::GetStoreItemObjects();
    // The width follows the view the content sits in; the height makes room for the whole
    // catalogue, whatever this grid's item type.
    auto* area = context ? context->getComponent<engine::RectTransform>() : nullptr;
    const engine::GameObject* view = context ? context->parent() : nullptr;
    const auto* viewRect = view ? view->getComponent<engine::RectTransform>() : nullptr;
    if (area)
        area->setSize((viewRect ? viewRect->size.x : 0.0f) + kWidthOffset,
                      ContentHeight(static_cast<int>(catalogue.size())));
    if (!storeItemTemplate || !context) {
        engine::Log::error("store grid without a cell template or a content area");
        return;
    }
    // Counts placed cells, not catalogue entries, so skipped types leave no gaps. With k = 3 the
    // cell goes to column 1, row 1: x = 460 + 30 = 490, y = -210 - 30 = -240.
    int k = 0;
    for (StoreItemObject& entry : catalogue) {
        if (entry.itemType != itemType) continue;
        engine::GameObject& cell = engine().instantiate(*storeItemTemplate, context.get());
        if (auto* rt = cell.getComponent<engine::RectTransform>())
            rt->anchoredPosition = {static_cast<float>(k % 2) * kColumnSpacing + kFirstX,
                                    -static_cast<float>(k / 2) * kRowSpacing + kFirstY};
        if (auto* storeItem = cell.getComponent<StoreItem>()) storeItem->Init(this, &entry);
        items.emplace_back(cell);
        ++k;
    }
}

void StoreGridManager::UpdateItems() {
    for (const engine::ObjectRef& cell : items)
        if (cell)
            if (auto* storeItem = cell->getComponent<StoreItem>()) storeItem->UpdateGUI();
}

void StoreGridManager::OwnItemWithAd(const std::string& name) {
    StoreItemObject* entry = StoreResource::FindItem(name);
    if (!entry) {
        // The names come from the cells, built from the catalogue; anything else would write an
        // ownership entry for nothing.
        engine::Log::error("a rewarded ad paid for '" + name + "', which is no catalogue entry; nothing granted");
        return;
    }
    StoreResource::OwnStoreItem(name);
    // Set before UpdateItems, since a cell chooses between its owned and buyable looks by this
    // flag.
    entry->owned = true;
    UpdateItems();
    services::Locator::analytics().logEvent("Item_Buy", {{"item_type", std::string(itemTypeName(entry->itemType))},
                                                         {"item_name", name},
                                                         {"buy_method", "ad"},
                                                         {"current_coin", CoinManager::GetCoin()}});
}
