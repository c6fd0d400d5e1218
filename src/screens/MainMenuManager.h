#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Ui.h"

// The main menu, laid over the tower of the coming run. Its scene start decides from the game
// type and the first-start flag whether the levelled menu shows, the VS menu with its opponent
// draw, or an endless run starts at once. Choosing a game type reloads the scene; the start
// control lets the run under the menu begin.
class MainMenuManager : public engine::Component {
public:
    engine::ObjectRef MainMenuUI;
    engine::ObjectRef VSButton;
    engine::ObjectRef LevelsButton;
    engine::ObjectRef InfoText;
    engine::ObjectRef slideTutorial;
    engine::ObjectRef challanges;
    engine::ObjectRef startButton;
    engine::Ref<engine::TextLabel> levelText;
    engine::Ref<engine::TextLabel> choosePlayer;
    engine::Ref<engine::TextLabel> playerName;
    engine::ObjectRef backButton;
    engine::ObjectRef enemyBall;

    // Seconds between two names of the opponent draw.
    static constexpr float kDrawStep = 0.12f;
    // The settings key that is present once the drag tutorial has been shown.
    static constexpr const char* kTutorialKey = "tutorial";

    void onStart() override;

    // Starts the run under the menu and hides obj (the menu); the first press ever shows the
    // drag tutorial.
    void PlayGame(engine::GameObject* obj);
    void PlayGameLevels(engine::GameObject* obj);
    void PlayGameEndless(engine::GameObject* obj);
    void PlayGameMulti(engine::GameObject* obj);
    // Leaves the current run for the menu, with the interstitial pacing rule on the way.
    void ReturnMenu();
    void LoadLevel();
    void ShowInfo();
    void ShowReview();
    void ShowChallenges(engine::GameObject* obj);

    // The stored VS wins over the stored losses, truncated; 0 with no losses.
    static int WinPercentage();
    // The opponent draw is running: the start control is hidden until it ends.
    bool drawing() const { return drawing_; }

private:
    engine::Routine PlayerSelect();
    void ChooseGameType(int type, const char* buttonName);

    bool drawing_ = false;
};
