/*
 * Turns a promotion's link into a game type or a place in the store. Open acts at once when it
 * can; for a skin asked for outside the menu it stores the name in a static field and reloads, and
 * update in the new scene finishes the job once the menu is active.
 */
#include "screens/PromotionLinks.h"

#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "screens/MainMenuManager.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreItem.h"
#include "screens/StoreTabManager.h"
#include "store/StoreItemObject.h"

std::string PromotionLinks::pendingSkin;

void PromotionLinks::update(float) {
    // Checked on a frame rather than at the start, once the store's grids have built their cells.
    if (pendingSkin.empty()) return;
    const MainMenuManager* m = menu.get();
    if (!m || !m->MainMenuUI || !m->MainMenuUI->activeSelf()) return;
    // Copied before clearing, since ShowInStore takes a reference. Clearing first means the
    // request is tried once, even if the skin is not found.
    const std::string skin = pendingSkin;
    pendingSkin.clear();
    ShowInStore(skin);
}

void PromotionLinks::Open(const std::string& link) {
    MainMenuManager* m = menu.get();
    if (!m || link.empty()) return;
    if (link == "vs") {
        m->PlayGameMulti(nullptr);
    } else if (link == "endless") {
        m->PlayGameEndless(nullptr);
    } else if (m->MainMenuUI && m->MainMenuUI->activeSelf()) {
        ShowInStore(link);
    } else {
        // Must be set before ReturnMenu, which starts the reload.
        pendingSkin = link;
        m->ReturnMenu();
    }
}

void PromotionLinks::ShowInStore(const std::string& skin) {
    StoreTabManager* s = store.get();
    if (!s || s->buttons.empty() || s->scrollViews.empty() || !s->scrollViews.front()) return;
    s->OpenPanel();
    s->ClickTabButton(s->buttons.front().get());
    engine::GameObject& view = *s->scrollViews.front();
    s->ClickTabButtonS(&view);
    auto* grid = view.getComponent<StoreGridManager>();
    auto* scroll = view.getComponent<engine::ScrollView>();
    if (!grid || !scroll) return;
    // A cell lying at kFirstY gives a scroll of 0, and lower rows scroll further. An unknown name
    // leaves the store open, unscrolled by this loop.
    for (const engine::ObjectRef& cell : grid->items) {
        const auto* item = cell ? cell->getComponent<StoreItem>() : nullptr;
        const auto* rt = cell ? cell->getComponent<engine::RectTransform>() : nullptr;
        if (!item || !rt || !item->item() || item->item()->name != skin) continue;
        // The cell's row at the top of the view, the row's margin above it.
        scroll->scrollTo(-rt->anchoredPosition.y + StoreGridManager::kFirstY);
        return;
    }
}
