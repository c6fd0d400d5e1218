#include "scene/MainScene.h"

#include "actors/AutoPlayer.h"
#include "actors/Ball.h"
#include "actors/BallJuice.h"
#include "actors/BallShadow.h"
#include "actors/Bird.h"
#include "actors/BotHand.h"
#include "actors/CameraFollow.h"
#include "actors/CoinLabel.h"
#include "actors/EnemyBall.h"
#include "actors/HumanPlayer.h"
#include "actors/LevelProgressUI.h"
#include "actors/MultiStairBottom.h"
#include "actors/PlayerName.h"
#include "actors/ProgressBarFit.h"
#include "actors/RingLayout.h"
#include "actors/Rotation.h"
#include "ads/AdManagerHandler.h"
#include "data/SaveNotice.h"
#include "platform/core/AudioSource.h"
#include "platform/core/Camera.h"
#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/ParticleEffect.h"
#include "platform/core/SpriteRenderer.h"
#include "platform/core/Ui.h"
#include "platform/core/WorldStretch.h"
#include "run/StairCreator.h"
#include "scene/LevelLook.h"
#include "scene/MenuScreens.h"
#include "scene/MusicPlayer.h"
#include "scene/ResultScreens.h"
#include "scene/SceneBuilding.h"
#include "scene/Templates.h"
#include "scene/UiBuilding.h"

using engine::Color;
using engine::GameObject;

namespace {

using scenebuild::mesh;
using scenebuild::object;
using uibuild::image;
using uibuild::label;
using uibuild::rect;

void buildHud(engine::Engine& e, StairCreator& sc) {
    GameObject& canvas = object(e, "Canvas");
    canvas.addComponent<engine::Canvas>();
    rect(canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920});

    // Level progress: a vertical track on the left with the player's and the opponent's bars,
    // the current level at its foot and the next one at its head.
    GameObject& progress = object(e, "levelProgress", &canvas);
    rect(progress, {0.0f, 0.5f}, {0.0f, 0.5f}, {44, -60}, {110, 1000});
    // Sideways the screen is too short for the whole bar: at seven tenths it stands in the
    // lower left corner, under the pause control.
    uibuild::wide(progress, {0.0f, 0.0f}, {44, 10}, {110, 1000}, 0.7f);
    GameObject& track = object(e, "track", &progress);
    // The track runs under both bubbles, from the middle of one to the middle of the other, and
    // the bars' frame is stretched so a full level's bar meets the top bubble.
    rect(track, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 43}, {64, 914});
    image(track, Color{1, 1, 1, 0.28f}, 32);
    GameObject& fill = object(e, "fill", &track);
    rect(fill, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {64, 914});
    fill.addComponent<ProgressBarFit>();
    GameObject& barObj = object(e, "bar", &fill);
    image(barObj, Color::rgb255(63, 166, 92), 22);
    sc.bar = &rect(barObj, {0.3f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {45, 0});
    GameObject& enemyBarObj = object(e, "enemyBar", &fill);
    image(enemyBarObj, Color::rgb255(255, 82, 82), 10);
    sc.enemyBar = &rect(enemyBarObj, {0.78f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {45, 0});
    enemyBarObj.setActive(false);
    auto& lpu = progress.addComponent<LevelProgressUI>();
    GameObject& low = object(e, "low", &progress);
    rect(low, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 0}, {110, 86});
    image(low, Color::rgb255(63, 166, 92), 43, "ui/circle");
    GameObject& lowText = object(e, "lowText", &low);
    rect(lowText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 86});
    lpu.low = &label(lowText, "1", 46);
    GameObject& high = object(e, "high", &progress);
    rect(high, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, 0}, {110, 86});
    image(high, Color{1, 1, 1, 0.9f}, 43, "ui/circle");
    GameObject& highText = object(e, "highText", &high);
    rect(highText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 86});
    lpu.high = &label(highText, "2", 46, Color::rgb255(60, 60, 70));
    sc.levelProgress = progress;

    // The safety floor's badge: green while the floor catches falls, grey once it is gone.
    GameObject& secure = object(e, "secureBar", &canvas);
    image(secure, Color::rgb255(80, 200, 255), 30);
    sc.secureBar = &rect(secure, {0.0f, 0.0f}, {0.0f, 0.0f}, {44, 130}, {110, 60});
    GameObject& secureText = object(e, "secureText", &secure);
    rect(secureText, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {110, 60});
    label(secureText, "SAFE", 30);
    // Beside the bar's foot sideways, a little larger so that its word stays readable.
    uibuild::wide(secure, {0.0f, 0.0f}, {140, 10}, {110, 60}, 1.1f);

    // The run's coins right under the wallet, top right, clear of the tower and the coin spiral.
    GameObject& runCoins = object(e, "currentCoin", &canvas);
    rect(runCoins, {1.0f, 1.0f}, {1.0f, 1.0f}, {-44, -140}, {420, 90});
    sc.currentCoin_UI = &label(runCoins, "", 72, Color::rgb255(255, 214, 64), true, engine::TextAlign::Right);
    runCoins.addComponent<engine::AudioSource>("coin");

    GameObject& wallet = object(e, "CoinLabel", &canvas);
    rect(wallet, {1.0f, 1.0f}, {1.0f, 1.0f}, {-40, -40}, {300, 90});
    image(wallet, Color{0, 0, 0, 0.25f}, 45);
    GameObject& coinIcon = object(e, "coinIcon", &wallet);
    rect(coinIcon, {0.0f, 0.5f}, {0.0f, 0.5f}, {14, 0}, {64, 64});
    image(coinIcon, Color::white(), 0, "ui/coin");
    GameObject& coinText = object(e, "coinText", &wallet);
    rect(coinText, {1.0f, 0.5f}, {1.0f, 0.5f}, {-24, 0}, {200, 80});
    auto& walletLabel = wallet.addComponent<CoinLabel>();
    walletLabel.coinText = &label(coinText, "0", 56, Color::white(), true, engine::TextAlign::Right);

    GameObject& score = object(e, "scoreText", &canvas);
    rect(score, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -150}, {600, 160});
    sc.scoreText = &label(score, "0", 140);
    sc.scoreText->enabled = false;

    GameObject& notice = object(e, "saveNotice", &canvas);
    rect(notice, {0.5f, 0.0f}, {0.5f, 0.0f}, {0, 24}, {1040, 84});
    notice.addComponent<SaveNotice>().text = &label(notice, "", 30, Color::rgb255(255, 120, 110));
    uibuild::wide(notice, {0.5f, 0.0f}, {0, 24}, {1040, 84}, 1.1f);

    buildResultScreens(e, canvas, sc);
}

}  // namespace

void buildMainScene(engine::Engine& e, const SceneOptions& options) {
    using namespace ringlayout;
    engine::Resources& res = e.resources();

    // The bot comes first, so that its pointer reaches the rotation input in the same frame.
    if (options.autoplay) {
        GameObject& bot = object(e, "AutoPlayer");
        if (options.humanBot)
            bot.addComponent<HumanPlayer>();
        else
            bot.addComponent<AutoPlayer>();
        bot.addComponent<BotHand>();
    }

    GameObject& cam = object(e, "Main Camera", nullptr, {0, 5, 10});
    cam.tag = "MainCamera";
    auto& camera = cam.addComponent<engine::Camera>();
    camera.fieldOfView = 58.0f;
    // The sky before the palette's tint comes in: a soft morning blue, not a night.
    camera.background = Color::rgb255(118, 134, 200);
    cam.addComponent<LevelLook>();  // ahead of the run controller: the palette comes first
    auto& sc = cam.addComponent<StairCreator>();
    auto& follow = cam.addComponent<CameraFollow>();
    sc.CircleStair = res.findTemplate("CircleStair");
    sc.CircleGold = res.findTemplate("CircleGold");
    sc.chestTemplate = res.findTemplate("chest");
    sc.finishTemplate = res.findTemplate("finish");
    sc.colors = {Color::rgb255(255, 126, 95), Color::rgb255(116, 185, 255), Color::rgb255(162, 155, 254),
                 Color::rgb255(85, 239, 196), Color::rgb255(253, 203, 110)};

    object(e, "AdManagerHandler").addComponent<AdManagerHandler>().adManager = res.findTemplate("AdManager");

    GameObject& sky = object(e, "topGra", &cam);
    auto& gradient = sky.addComponent<engine::SpriteRenderer>();
    gradient.sprite = "sky/gradient";
    gradient.order = -2;
    sc.topGra = &gradient;
    GameObject& starLayer = object(e, "stars", &cam);
    auto& starSprite = starLayer.addComponent<engine::SpriteRenderer>();
    starSprite.sprite = "sky/stars";
    starSprite.order = -1;
    starSprite.color = Color{1, 1, 1, 0};
    sc.stars = &starSprite;

    GameObject& fountain = object(e, "fountainWin", &cam, {0, -3.5f, -6});
    auto& spray = fountain.addComponent<engine::ParticleEffect>();
    spray.look = "fountain";
    fountain.setActive(false);
    sc.fountainWin = fountain;
    GameObject& finishSound = object(e, "finishAudio", &cam);
    sc.finishAudio = &finishSound.addComponent<engine::AudioSource>("finish");

    GameObject& tower = object(e, "Cylinder");
    // Its rings climb it in the order they are placed (trimmed from the foot, grown at the top).
    tower.stackedChildren = true;
    sc.Cylinder = tower;
    GameObject& baseColumn = object(e, "towerBase", &tower, {0, -3.0f, 0});
    mesh(baseColumn, "cylinder", Color::rgb255(244, 241, 236), {0.8f, 6.0f, 0.8f}).material.look = "tower";

    GameObject& ballObj = object(e, "ball", nullptr, {0, 1.2f, kStairRadius});
    mesh(ballObj, "sphere", Color::rgb255(235, 52, 64), glm::vec3(2 * kBallRadius));
    engine::addSphereCollider(ballObj, kBallRadius).mover = true;
    auto& ball = ballObj.addComponent<Ball>();
    ballObj.addComponent<engine::AudioSource>("bounce");
    ballObj.addComponent<BallShadow>();
    ballObj.addComponent<engine::WorldStretch>();
    ballObj.addComponent<BallJuice>();
    GameObject& trails = object(e, "trails", &ballObj);
    trails.addComponent<engine::ParticleEffect>().look = "trail";
    trails.setActive(false);
    ball.trails = trails;
    GameObject& lastAudio = object(e, "lastAudio", &ballObj);
    lastAudio.addComponent<engine::AudioSource>("lastRise", true);
    lastAudio.setActive(false);
    ball.lastAudio = lastAudio;
    sc.ball = ballObj;
    follow.target = ballObj;

    // The safety floor: a full disc just below the bottom ring that catches the first falls.
    GameObject& floor = object(e, "MultiStair", nullptr, {0, 0, 0});
    floor.tag = "MultiStair";
    mesh(floor, "cylinder", Color::rgb255(255, 214, 64), {5.6f, 0.3f, 5.6f}, {0, -0.15f, 0});
    engine::addCylinderCollider(floor, 2.8f, 0.3f, {0, -0.15f, 0});
    floor.addComponent<MultiStairBottom>();
    sc.MultiStair = floor;

    // The finisher: a wide catcher below the climbed rings.
    GameObject& finisher = object(e, "finisher", nullptr, {0, -3.0f, 0});
    finisher.tag = "Finisher";
    // A deep dusk violet: it reads as the danger below without punching a black hole in the sky.
    mesh(finisher, "cylinder", Color::rgb255(78, 64, 126), {9.0f, 0.2f, 9.0f}, {0, -0.1f, 0}).material.look = "hazard";
    engine::addCylinderCollider(finisher, 4.5f, 0.2f, {0, -0.1f, 0});
    sc.finisher = finisher;

    GameObject& enemy = object(e, "enemyBall", nullptr, {0, 1.2f, kStairRadius});
    mesh(enemy, "sphere", Color::rgb255(40, 40, 48), glm::vec3(2 * kBallRadius));
    auto& enemyBall = enemy.addComponent<EnemyBall>();
    GameObject& nick = object(e, "nickname", &enemy, {0, 0.6f, 0});
    enemyBall.nickname = &label(nick, "", 40, Color::white(), true);
    auto& nickPlate = nick.addComponent<engine::SpriteRenderer>();
    nickPlate.enabled = false;
    auto& playerName = nick.addComponent<PlayerName>();
    playerName.label = enemyBall.nickname;
    playerName.plate = &nickPlate;
    enemy.setActive(false);
    sc.enemyBall = enemy;

    // Birds place themselves at their scene start; only their side of the tower is set here.
    for (float x : {-6.0f, 5.0f, -4.5f, 7.0f}) {
        GameObject& bird = object(e, "bird", nullptr, {x, 0, 0});
        bird.addComponent<Bird>();
        mesh(bird, "bird", Color::rgb255(40, 44, 60));
    }

    buildHud(e, sc);
    floor.getComponent<MultiStairBottom>()->secureBar = sc.secureBar->gameObject();

    GameObject& input = object(e, "Rotation");
    input.addComponent<Rotation>().cylinder = tower;

    buildMenuScreens(e, sc);
    for (const char* cover : {"MainMenuUI", "pauseOverlay", "levelEndFailUI", "levelEndEndlessUI", "levelEndSuccessUI"})
        for (const auto& o : e.objects())
            if (o->name == cover) {
                playerName.covers.emplace_back(o.get());
                o->addComponent<PlayerNameCover>().name = &playerName;
            }
    object(e, "Music").addComponent<MusicPlayer>();
}
