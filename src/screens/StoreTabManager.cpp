/*
 * Switches the store panel and its tabs by turning objects on and off. Button colours and scroll
 * views are handled by separate calls, so changing a tab fully takes both ClickTabButton and
 * ClickTabButtonS.
 */
#include "screens/StoreTabManager.h"

#include "ads/AdManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Ui.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"

namespace {

void setImageColour(engine::GameObject& obj, const engine::Color& colour) {
    if (auto* image = obj.getComponent<engine::Image>()) image->color = colour;
}

}  // namespace

void StoreTabManager::OpenPanel() {
    services::Locator::analytics().logEvent("Button_Clicked", {{"button_name", "store"}});
    gameObject().setActive(true);
    AdManager* ads = AdManager::Find(engine());
    // Never hidden again while the scene lasts: the offer stays once it has been made.
    if (ads && ads->IsRewardedReady() && randomSkin) randomSkin->setActive(true);
}

void StoreTabManager::ClosePanel() { gameObject().setActive(false); }

void StoreTabManager::ClickTabButton(engine::GameObject* button) {
    // Every button goes white first and the chosen one is coloured last, so the order matters; a
    // null button leaves them all white.
    for (const engine::ObjectRef& b : buttons)
        if (b) setImageColour(*b, engine::Color::white());
    if (button) setImageColour(*button, selectedTab);
}

void StoreTabManager::ClickTabButtonS(engine::GameObject* scrollView) {
    // Hiding all views first leaves at most the chosen one showing, whichever was open before.
    for (const engine::ObjectRef& view : scrollViews)
        if (view) view->setActive(false);
    if (scrollView) scrollView->setActive(true);
}

void StoreTabManager::ShowRandomSkin() {
    services::Locator::analytics().logEvent("Button_Clicked", {{"button_name", "randomSkin"}});
    if (AdManager* ads = AdManager::Find(engine())) ads->ShowReward("randomSkin");
}
