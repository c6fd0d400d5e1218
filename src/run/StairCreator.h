#pragma once

#include <array>
#include <deque>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Color.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Resources.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Ui.h"

// The run controller, on the main camera: builds the tower of the current game type, counts
// landings, trims and grows the tower, and ends the run.
class StairCreator : public engine::Component {
public:
    engine::ObjectRef enemyBall;
    const engine::Template* CircleStair = nullptr;
    const engine::Template* CircleGold = nullptr;
    engine::ObjectRef MultiStair;
    engine::ObjectRef Cylinder;
    engine::ObjectRef finisher;
    engine::ObjectRef ball;
    engine::Ref<engine::RectTransform> bar;
    engine::Ref<engine::RectTransform> enemyBar;
    engine::Ref<engine::RectTransform> secureBar;
    engine::ObjectRef levelProgress;
    const engine::Template* chestTemplate = nullptr;
    const engine::Template* finishTemplate = nullptr;
    engine::ObjectRef chest;
    bool chestExists = false;
    engine::ObjectRef slideTutorial;
    std::deque<engine::ObjectRef> stairs;
    std::vector<engine::ObjectRef> stairlist;
    int lastIndex = 0;
    int score = 0;
    int currentCoin = 0;
    int oldCurrentCoin = 0;
    engine::Ref<engine::TextLabel> scoreText;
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
    engine::Ref<engine::TextLabel> currentCoin_UI;
    float lastAng = 0.0f;
    bool finish = false;
    bool successFinish = false;
    int colCount = 0;
    int endlessLastCol = 1;
    glm::vec3 lastPos{0.0f};
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    int startAngle = 0;
    int angleMin = 20;
    int angleMax = 60;
    int secureCount = 5;
    engine::Ref<engine::SpriteRenderer> topGra;
    engine::Ref<engine::SpriteRenderer> stars;
    engine::ObjectRef fountainWin;
    engine::Ref<engine::AudioSource> finishAudio;
    std::array<engine::Color, 5> colors{};
    int maxcount = 0;
    float interTimeLimit = 60.0f;
    int activeLevelId = 0;
    bool enemyStarted = false;

    void onCreate() override;
    void onStart() override;
    void fixedUpdate(float dt) override;

    // The landing handler: the ball calls it on the first landing on each stair piece.
    void ColIncrease(engine::GameObject& obj);
    void IncreaseCurrentCoin(int count);
    // Ends the run. For now it records how the run ended; the end screens, payouts and saving
    // of a finished run build on these two flags.
    void EndGame(bool success);

    // Paid out by the ad manager when a rewarded ad of type "continue" or "coin" completes.
    void ContinueCallBack() {}
    void CoinBoostCallBack() {}

private:
    engine::GameObject& PlaceRing(float y, float angle, bool intoStairlist);
    void BuildLevelsTower();
    void BuildMultiTower();
    void BuildEndlessTower();
    int NextEndlessAngle();
    void EndlessGrowth();
    void TrimStep();
    void MigrateHighScore();
    void ApplyBallSkin();
    // Resets the interstitial clock at the launch's first scene start.
    void LastAdTime();
};
