#pragma once

// The whole game with scripted services, seen as a player sees its screens: what shows, and
// taps on it through the engine's pointer.

#include <string>
#include <vector>

#include "ads/ServicesFixture.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "platform/render/UiInput.h"
#include "platform/render/UiLayout.h"
#include "screens/MainMenuManager.h"

class ScreenFixture : public ServicesFixture {
protected:
    // Progress to launch with, written into the save files by a launch of its own.
    void prepare(int levelId, int endlessScore = 0, int coins = 50) {
        ASSERT_NO_FATAL_FAILURE(launch());
        LocalDBManager::lastLevel->store->levelId = levelId;
        LocalDBManager::lastLevel->store->endlessScore = endlessScore;
        ASSERT_TRUE(LocalDBManager::lastLevel->SaveData());
        LocalDBManager::coinStore->store->coin = coins;
        ASSERT_TRUE(LocalDBManager::coinStore->SaveData());
        quit();
    }

    engine::render::CanvasFrame screen() const {
        return engine::render::CanvasFrame::fit(engine->input().screenWidth, engine->input().screenHeight);
    }
    std::vector<engine::render::Tappable> reachable(const std::string& text) const {
        return engine::render::findReachable(engine::render::collectUi(*engine, screen()), text);
    }
    bool shows(const std::string& text) const { return !reachable(text).empty(); }
    std::vector<std::string> texts() const {
        return engine::render::reachableTexts(engine::render::collectUi(*engine, screen()));
    }

    // Down in one frame, up in the next, and a frame for what it set off.
    void tap(const std::string& text) {
        const auto found = reachable(text);
        ASSERT_EQ(found.size(), 1u) << "\"" << text << "\" on screen";
        const glm::vec4 px = screen().toScreen(found.front().rect);
        engine->input().press(px.x + px.z / 2.0f, px.y + px.w / 2.0f);
        frame();
        engine->input().release();
        frame();
        frame();
    }

    MainMenuManager& menu() { return *engine->findByName("MainMenuManager")->getComponent<MainMenuManager>(); }
    engine::GameObject& object(const std::string& name) {
        engine::GameObject* o = nullptr;
        for (const auto& p : engine->objects())
            if (p->name == name && !p->destroyRequested()) o = p.get();
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool active(const std::string& name) { return object(name).activeInHierarchy(); }
};
