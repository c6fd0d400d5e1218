/*
 * Sets the menu up for the current game type and carries the player between menu, run and game
 * types by reloading the scene. The choice travels in static fields of LevelManager and
 * LocalDBManager, which outlive a scene: ChooseGameType and ReturnMenu write them before
 * loadScene, and onStart in the new scene acts on them. A levelled or VS run waits under the menu
 * until PlayGame clears the shared pause flag. In VS, PlayerSelect keeps the start control hidden
 * until an opponent has been drawn.
 */
#include "screens/MainMenuManager.h"

#include <string>
#include <vector>

#include "actors/EnemyBall.h"
#include "ads/InterstitialPacing.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TextFormat.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "platform/services/ReviewPrompt.h"
#include "platform/services/SettingsStore.h"
#include "run/StairCreator.h"
#include "store/StoreResource.h"

namespace {

// Coins still counting into the wallet are paid before the run goes, not lost with it.
void settleRun(engine::Engine& e) {
    if (StairCreator* run = StairCreator::Find(e)) run->SettlePayouts();
}

}  // namespace

void MainMenuManager::onStart() {
    const int type = LevelManager::type;
    // No start press follows in this type, so the pause is lifted here. The early return leaves
    // firstStart as it was.
    if (type == Endless) {
        engine::setActive(MainMenuUI, false);
        LocalDBManager::paused = false;
        return;
    }
    // The flag is used up here, so a later reload that does not raise it again leaves MainMenuUI
    // as the scene has it. Level ids count from 0: levelId 0 reads "Level 1".
    if (LocalDBManager::firstStart) {
        engine::setActive(MainMenuUI, true);
        LocalDBManager::firstStart = false;
        if (levelText) levelText->text = "Level " + std::to_string(LevelManager::levelId + 1);
    }
    // Comes after the first-start step so that "VS Mode!" replaces the level number. The draw
    // starts in every VS scene, whether or not the menu was just raised.
    if (type == Multi) {
        if (levelText) levelText->text = "VS Mode!";
        engine::setActive(VSButton, false);
        engine::setActive(LevelsButton, true);
        engine::setActive(backButton, true);
        if (choosePlayer) choosePlayer->enabled = true;
        if (playerName) playerName->enabled = true;
        startRoutine(PlayerSelect());
    }
    if (type == Levels) {
        engine::setActive(VSButton, true);
        engine::setActive(LevelsButton, false);
    }
}

void MainMenuManager::PlayGame(engine::GameObject* obj) {
    services::SettingsStore& settings = services::Locator::settings();
    // Only the key's presence counts, not its value. It is stored on the same press, so the next
    // one skips the tutorial.
    if (!settings.hasKey(kTutorialKey)) {
        engine::setActive(slideTutorial, true);
        settings.setInt(kTutorialKey, 1);
    }
    LocalDBManager::paused = false;
    if (obj) obj->setActive(false);
}

// The three public choices end here. Type and flags must be set before loadScene, because the new
// scene's onStart decides from them. VS also raises the pause, which holds the run until PlayGame,
// while the other types leave the flag alone here.
void MainMenuManager::ChooseGameType(int type, const char* buttonName) {
    services::Locator::analytics().logEvent("Button_Clicked", {{"button_name", buttonName}});
    LevelManager::type = type;
    LocalDBManager::firstStart = true;
    if (type == Multi) LocalDBManager::paused = true;
    settleRun(engine());
    engine().loadScene(0);
}

void MainMenuManager::PlayGameLevels(engine::GameObject*) { ChooseGameType(Levels, "playLevels"); }
void MainMenuManager::PlayGameEndless(engine::GameObject*) { ChooseGameType(Endless, "playEndless"); }
void MainMenuManager::PlayGameMulti(engine::GameObject*) { ChooseGameType(Multi, "playMultiMode"); }

int MainMenuManager::WinPercentage() {
    const VSStat& stat = *LocalDBManager::vsStat->store;
    return stat.vslost == 0 ? 0 : stat.vswin / stat.vslost;
}

// The order matters: the quit is logged while the type still says which run is being left, and
// payouts are settled before the scene goes. With no run found, a VS type counts as a quit too. A
// VS player comes back to the VS menu with a new draw, since only Endless is changed to Levels.
void MainMenuManager::ReturnMenu() {
    StairCreator* run = StairCreator::Find(engine());
    // A VS run that already ended logged its own "Multi_End"; only one left mid-race is a quit.
    if (LevelManager::type == Multi && !(run && run->finish)) {
        const std::string second = engine::shortestText(LocalDBManager::enemySecond);
        const std::string chance = std::to_string(LocalDBManager::enemyChance);
        const int win = WinPercentage();
        services::Analytics& analytics = services::Locator::analytics();
        analytics.logEvent(
            "Multi_Quit",
            {{"level_id", "QUIT"}, {"enemySecond", second}, {"enemyChance", chance}, {"winpercentage", win}});
        analytics.logEvent("Multi_End", {{"level_id", "QUIT"},
                                         {"completed", 0},
                                         {"enemySecond", second},
                                         {"enemyChance", chance},
                                         {"winpercentage", win}});
    }
    ShowInterIfDue(engine(), static_cast<double>(LocalDBManager::interTimeLimit));
    settleRun(engine());
    // An endless run starts without a menu, so leaving one for the menu goes to levelled play's.
    if (LevelManager::type == Endless) LevelManager::type = Levels;
    // Raising firstStart makes the next onStart show the menu, and the pause keeps the run beneath
    // it still until PlayGame.
    LocalDBManager::firstStart = true;
    LocalDBManager::paused = true;
    engine().loadScene(0);
}

void MainMenuManager::LoadLevel() { engine().loadScene("mainscene"); }

void MainMenuManager::ShowInfo() {
    if (InfoText) InfoText->setActive(!InfoText->activeSelf());
}

void MainMenuManager::ShowReview() { services::Locator::reviewPrompt().requestReview(); }

void MainMenuManager::ShowChallenges(engine::GameObject* obj) {
    services::Locator::analytics().logEvent("Button_Clicked", {{"button_name", "showChallenges"}});
    if (obj) obj->setActive(!obj->activeSelf());
}

// Shows a quick shuffle of names, colours and skins; whatever the last pass set remains as the
// opponent. Each of the three is drawn independently of the others.
engine::Routine MainMenuManager::PlayerSelect() {
    drawing_ = true;
    engine::setActive(startButton, false);
    if (choosePlayer) choosePlayer->text = "Choosing player...";
    engine::Random& random = engine().random();
    // The draws below rely on rangeInt leaving out its upper end, so r is 12 to 23. The loop
    // counts 0 to r inclusive, giving 13 to 24 passes; at 0.12 seconds each the draw lasts about
    // 1.6 to 2.9 seconds.
    const int r = random.rangeInt(12, 24);
    const std::vector<std::string> skins = StoreResource::GetSkinList();
    engine::MeshRenderer* mesh = enemyBall ? enemyBall->getComponent<engine::MeshRenderer>() : nullptr;
    EnemyBall* enemy = enemyBall ? enemyBall->getComponent<EnemyBall>() : nullptr;
    for (int i = 0; i <= r; ++i) {
        const float red = random.rangeFloat(0.0f, 1.0f);
        const float green = random.rangeFloat(0.0f, 1.0f);
        const float blue = random.rangeFloat(0.0f, 1.0f);
        const engine::Color colour{red, green, blue, 1.0f};
        const std::string& name = LocalDBManager::ballnames[static_cast<std::size_t>(
            random.rangeInt(0, static_cast<int>(LocalDBManager::ballnames.size())))];
        if (playerName) {
            playerName->color = colour;
            playerName->text = name;
        }
        if (enemy && enemy->nickname) {
            enemy->nickname->text = name;
            enemy->nickname->color = colour;
        }
        // With no skins listed the ball keeps its look while names go on changing. A skin whose
        // material is not found leaves the previous pass's material in place.
        if (!skins.empty()) {
            const std::string& skin =
                skins[static_cast<std::size_t>(random.rangeInt(0, static_cast<int>(skins.size())))];
            const engine::Material* material = engine().resources().findMaterial("BallSkins/" + skin);
            if (mesh && material) mesh->material = *material;
        }
        co_await engine::WaitForSeconds{kDrawStep};
    }
    // Reached after the wait that follows the last pass, so the final opponent is on view for one
    // step before the start control returns.
    if (choosePlayer) choosePlayer->text = "READY TO GO!";
    engine::setActive(startButton, true);
    drawing_ = false;
}
