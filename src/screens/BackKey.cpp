/*
 * Polls for the back key and turns a press into one action. Back tries the cases from the topmost
 * layer down and returns at the first that applies, so the order of the checks decides what a
 * press does.
 */
#include "screens/BackKey.h"

#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/services/Ads.h"
#include "platform/services/Locator.h"
#include "screens/MainMenuManager.h"
#include "screens/PauseManager.h"
#include "screens/StoreTabManager.h"

void BackKey::update(float) {
    if (engine().input().backPressed) Back();
}

void BackKey::Back() {
    // An ad over the game takes the key: what lies under its card stays as it is.
    if (services::Ads& ads = services::Locator::ads(); ads.isShowingFullScreen()) {
        ads.closeByBack();
        return;
    }
    if (PauseManager* p = pause.get(); p && p->isPaused()) {
        p->Resume();
        return;
    }
    if (StoreTabManager* s = store.get(); s && s->gameObject().activeSelf()) {
        s->ClosePanel();
        return;
    }
    // Closes the first open panel in list order and stops; a second one would wait for the next
    // press.
    for (const engine::ObjectRef& panel : panels)
        if (panel && panel->activeSelf()) {
            panel->setActive(false);
            return;
        }
    // A scene with no menu has nothing to go back to, so the key quits.
    MainMenuManager* m = menu.get();
    if (!m) {
        engine().requestQuit();
        return;
    }
    if (m->MainMenuUI && m->MainMenuUI->activeSelf()) {
        if (LevelManager::type == Multi)
            m->PlayGameLevels(nullptr);
        else
            engine().requestQuit();
        return;
    }
    m->ReturnMenu();
}
