#pragma once

#include <array>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "actors/ActiveRun.h"
#include "ads/AdRewardReceiver.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Resources.h"
#include "platform/core/Routine.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"

// The run controller, on the main camera: builds the tower of the current game type, counts
// landings, trims and grows the tower, ends the run with its screens, payouts and saves, offers
// the continue and the coin boost, and paces the VS opponent.
class StairCreator : public ActiveRun, public AdRewardReceiver {
public:
    engine::ObjectRef enemyBall;
    const engine::Template* CircleStair = nullptr;
    const engine::Template* CircleGold = nullptr;
    engine::ObjectRef MultiStair;
    engine::ObjectRef finisher;
    engine::Ref<engine::RectTransform> bar;
    engine::Ref<engine::RectTransform> enemyBar;
    engine::Ref<engine::RectTransform> secureBar;
    engine::ObjectRef levelProgress;
    const engine::Template* chestTemplate = nullptr;
    const engine::Template* finishTemplate = nullptr;
    engine::ObjectRef chest;
    engine::ObjectRef slideTutorial;
    std::vector<engine::ObjectRef> stairlist;
    int lastIndex = 0;
    int oldCurrentCoin = 0;
    engine::Ref<engine::TextLabel> lastScoreText;
    engine::Ref<engine::TextLabel> highScoreText;
    engine::ObjectRef endGame;
    engine::ObjectRef levelEndFailUI;
    engine::ObjectRef levelEndEndlessUI;
    engine::Ref<engine::TextLabel> percentage_levelEndFailUI;
    engine::Ref<engine::TextLabel> levelName_levelEndFailUI;
    engine::ObjectRef levelEndSuccessUI;
    engine::Ref<engine::TextLabel> percentage_levelEndSuccessUI;
    engine::Ref<engine::TextLabel> levelName_levelEndSuccessUI;
    engine::ObjectRef tapToCollect_chestTap;
    float lastAng = 0.0f;
    int endlessLastCol = 1;
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    // A landing has set lastPos and lastRot: a continue has somewhere to put the ball back.
    bool hasCheckpoint = false;
    int startAngle = 0;
    int angleMin = 20;
    int angleMax = 60;
    int secureCount = 5;
    engine::Ref<engine::SpriteRenderer> topGra;
    engine::Ref<engine::SpriteRenderer> stars;
    engine::Ref<engine::AudioSource> finishAudio;
    std::array<engine::Color, 5> colors{};
    float interTimeLimit = 60.0f;
    int activeLevelId = 0;
    bool enemyStarted = false;

    void onCreate() override;
    void onStart() override;
    // First the opponent's start, then the finished-run step.
    void update(float dt) override;
    void fixedUpdate(float dt) override;

    void ColIncrease(engine::GameObject& obj) override;
    void IncreaseCurrentCoin(int count) override;
    void EndGame(bool success) override;

    // The result screens' buttons.
    void Continue();
    void CoinBoost();
    void RestartLevel();
    void NextLevel();

    // Paid out by the ad manager when a rewarded ad of type "continue" or "coin" completes.
    void ContinueCallBack() override;
    void CoinBoostCallBack() override;

    // Whole per cent of the tower climbed, as both result screens show it.
    int Percentage() const;
    // The catalogue index this run plays: the current level, or the one drawn for VS play.
    int playedLevel() const { return playedLevel_; }
    bool endShown() const override;

    // Pays at once what running payouts and boosts still owe, and a won VS run's unopened chest,
    // before the scene or the process goes.
    void SettlePayouts();
    // The coins the run has earned that the wallet does not hold yet.
    int Owed() const;

    // The run controller on the main camera, or null while there is none.
    static StairCreator* Find(const engine::Engine& engine);

private:
    // Stops the program when the scene left out a reference the run relies on.
    void CheckWiring() const;
    engine::GameObject& PlaceRing(float y, float angle, bool intoStairlist);
    void BuildLevelsTower();
    void BuildMultiTower();
    void BuildEndlessTower();
    // Turns the tower so that the first ring's stair stands a short drag from the ball.
    void FaceFirstRing();
    int NextEndlessAngle();
    void EndlessGrowth();
    void TrimStep();
    void MigrateHighScore();
    void ApplyBallSkin();
    // Resets the interstitial clock at the launch's first scene start.
    void LastAdTime();

    void FinishSequence();
    void FinishedRunStep();
    engine::Routine MoveCoins(float time);
    engine::Routine ShowLevelEndSuccessUIWithTime(float time);
    void ShowLevelEndSuccessUI();
    engine::Routine MoveCoinBoost(float time);
    engine::Routine MoveEnemy();
    void LogLevelsResult(const char* event) const;
    void LogMultiResult(const char* event, int winpercentage) const;

    int playedLevel_ = 0;
    int payouts_ = 0;    // coin payouts under way
    int boostLeft_ = 0;  // boost coins not yet paid
};
