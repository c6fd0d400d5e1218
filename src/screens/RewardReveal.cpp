/*
 * Announces a random grant once, on this component's first update, using the name StoreResource
 * holds across the reload.
 */
#include "screens/RewardReveal.h"

#include "platform/core/Engine.h"
#include "screens/MainMenuManager.h"
#include "screens/StoreItem.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

void RewardReveal::update(float) {
    // A grant reloads the scene; the scene it came from never reveals it.
    if (looked_) return;
    looked_ = true;
    if (StoreResource::lastRandomGrant.empty()) return;
    const MainMenuManager* m = menu.get();
    // When the menu is not up the name is kept, so a later scene can still reveal it.
    if (!m || !m->MainMenuUI || !m->MainMenuUI->activeSelf()) return;
    const std::string name = StoreResource::lastRandomGrant;
    // Cleared once taken, so the next reload does not announce the same skin again.
    StoreResource::lastRandomGrant.clear();
    if (engine::TextLabel* t = title.get()) t->text = "You got " + StoreItem::DisplayName(name) + "!";
    if (engine::Image* p = picture.get())
        if (const StoreItemObject* item = StoreResource::FindItem(name)) p->sprite = item->storeImagePath;
    if (panel) panel->setActive(true);
}

void RewardReveal::Close() {
    if (panel) panel->setActive(false);
}
