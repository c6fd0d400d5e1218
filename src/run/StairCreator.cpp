#include "run/StairCreator.h"

#include <string>

#include "actors/CircleGold.h"
#include "actors/StairBase.h"
#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TextFormat.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"
#include "services/AdManager.h"
#include "services/DateTimeText.h"
#include "services/InterstitialPacing.h"
#include "store/StoreResource.h"

namespace {

const glm::quat kNoTurn{1.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

void StairCreator::onCreate() {
    if (engine().findWithTag("LocalDBManager")) return;
    if (const engine::Template* registry = engine().resources().findTemplate("LocalDBManager"))
        engine().instantiate(*registry);
    else
        engine::Log::error("no template at resource path \"LocalDBManager\"");
}

void StairCreator::onStart() {
    interTimeLimit = static_cast<float>(LocalDBManager::interTimeLimit);
    engine::Log::info("intertimelimit setted: " + engine::shortestText(interTimeLimit));
    MigrateHighScore();
    if (topGra) topGra->color = colors[static_cast<std::size_t>(engine().random().rangeInt(0, 5))];
    LastAdTime();
    if (LevelManager::type == Endless && scoreText) scoreText->enabled = true;
    ApplyBallSkin();
    lastIndex = 0;
    switch (LevelManager::type) {
        case Levels: BuildLevelsTower(); break;
        case Multi: BuildMultiTower(); break;
        case Endless: BuildEndlessTower(); break;
        default: engine::Log::error("unknown game type " + std::to_string(LevelManager::type)); break;
    }
}

void StairCreator::MigrateHighScore() {
    services::SettingsStore& settings = services::Locator::settings();
    const int old = settings.getInt("highScore", 0);
    if (old < 1) return;
    engine::Log::info("tesd");
    LocalDBManager::lastLevel->store->endlessScore = old;
    LocalDBManager::lastLevel->SaveData();
    settings.setInt("highScore", 0);
}

void StairCreator::LastAdTime() {
    services::SettingsStore& settings = services::Locator::settings();
    engine::GameObject* holder = engine().findWithTag("AdManager");
    AdManager* ads = holder ? holder->getComponent<AdManager>() : nullptr;
    if (!ads) engine::Log::error("no ad manager (tag \"AdManager\") to reset the interstitial clock");
    if (ads && ads->firstEntryToday) {
        WriteInterLastTime(settings, engine().clock().localNow());
        ads->firstEntryToday = false;
    }
    engine::Log::info("lastInterTime: " + FormatDateTime(ReadInterLastTime(settings)));
}

void StairCreator::ApplyBallSkin() {
    StoreResource::Init();
    const std::string skin = StoreResource::activeTypes->store->Get(ItemType::BallSkin);
    const engine::Material* material = engine().resources().findMaterial("BallSkins/" + skin);
    if (!material) {
        // A skin from a newer build, or a hand-edited save: wear the basic ball rather than none.
        engine::Log::error("no material for ball skin '" + skin + "'");
        material = engine().resources().findMaterial("BallSkins/basicBall");
    }
    if (!material || !ball) return;
    if (auto* mesh = ball->getComponent<engine::MeshRenderer>()) mesh->material = *material;
}

engine::GameObject& StairCreator::PlaceRing(float y, float angle, bool intoStairlist) {
    engine::GameObject& ring = engine().instantiate(*CircleStair, {0.0f, y, 0.0f}, kNoTurn, Cylinder.get());
    ring.transform.rotate({0.0f, angle, 0.0f});
    stairs.emplace_back(ring);
    if (intoStairlist) stairlist.emplace_back(ring);
    return ring;
}

void StairCreator::BuildLevelsTower() {
    secureCount = LocalDBManager::secureCount;
    if (secureBar) secureBar->gameObject().setActive(true);
    if (MultiStair) MultiStair->setActive(true);
    if (enemyBall) enemyBall->setActive(false);

    LevelManager::Initialize();
    const Level& L = LevelManager::levels.at(LevelManager::levelId);
    maxcount = L.count;
    for (int i = 0; i < L.count; ++i) {
        engine::GameObject& ring = PlaceRing(2.0f * static_cast<float>(i + 1), static_cast<float>(L.angles[i]), true);
        if (i == L.count - 1) {
            ring.getComponent<StairBase>()->last = true;
            lastAng = static_cast<float>(L.angles[i]);
        }
    }
    const float top = 2.0f * static_cast<float>(L.count);
    for (int i = 0; i < 6; ++i) {
        engine::GameObject& ring =
            engine().instantiate(*CircleGold, {0.0f, top + 0.7f * static_cast<float>(i + 1), 0.0f}, kNoTurn, Cylinder.get());
        ring.transform.rotate({0.0f, 10.0f * static_cast<float>(i), 0.0f});
        ring.getComponent<::CircleGold>()->Init(false, i);
    }
    const int b = engine().random().rangeInt(2, 10);
    const int s = engine().random().rangeInt(0, 2) == 1 ? -b : b;
    for (int j = 5; j <= 55; ++j) {
        engine::GameObject& ring =
            engine().instantiate(*CircleGold, {0.0f, top + 0.7f * static_cast<float>(j + 2), 0.0f}, kNoTurn, Cylinder.get());
        ring.transform.rotate({0.0f, lastAng + static_cast<float>((j - 5) * s), 0.0f});
        ring.getComponent<::CircleGold>()->Init(true, j + 1);
    }
    engine().instantiate(*finishTemplate, {0.0f, 2.0f * static_cast<float>(maxcount) + 1.0f, 0.0f}, kNoTurn);
}

void StairCreator::BuildMultiTower() {
    if (secureBar) secureBar->gameObject().setActive(true);
    if (MultiStair) MultiStair->setActive(true);
    if (enemyBall) enemyBall->setActive(true);

    LevelManager::Initialize();
    const int k = engine().random().rangeInt(10, 95);
    activeLevelId = k;
    const Level& L = LevelManager::levels.at(k);
    maxcount = L.count;
    for (int i = 0; i < L.count; ++i) {
        engine::GameObject& ring = PlaceRing(2.0f * static_cast<float>(i + 1), static_cast<float>(L.angles[i]), true);
        ring.getComponent<StairBase>()->id = i;
    }
    engine::GameObject& c =
        engine().instantiate(*chestTemplate, {0.0f, 2.0f * static_cast<float>(L.count) + 1.25f, 0.0f}, kNoTurn);
    c.transform.rotate({0.0f, 180.0f, 0.0f});
    chest = c;
    chestExists = true;
    engine().instantiate(*finishTemplate, {0.0f, 2.0f * static_cast<float>(maxcount) + 1.0f, 0.0f}, kNoTurn);
}

void StairCreator::BuildEndlessTower() {
    if (levelProgress) levelProgress->setActive(false);
    if (enemyBall) enemyBall->setActive(false);
    for (int i = 0; i < 10; ++i) {
        const int c = NextEndlessAngle();
        PlaceRing(2.0f * static_cast<float>(i + lastIndex + 1), static_cast<float>(c), false);
        startAngle = c;
        endlessLastCol += 1;
    }
}

int StairCreator::NextEndlessAngle() {
    engine::Random& rng = engine().random();
    if (rng.rangeInt(0, 2) == 0) return rng.rangeInt(startAngle + angleMin, startAngle + angleMax);
    return rng.rangeInt(startAngle - angleMin, startAngle - angleMax);
}

void StairCreator::EndlessGrowth() {
    struct Bounds {
        int ring, min, max;
    };
    static constexpr Bounds kDifficulty[] = {{21, 35, 80}, {35, 25, 150}, {50, 15, 180}, {75, 35, 250}};
    for (const Bounds& d : kDifficulty)
        if (endlessLastCol == d.ring) {
            angleMin = d.min;
            angleMax = d.max;
        }
    const int c = NextEndlessAngle();
    const float towerYaw = Cylinder ? Cylinder->transform.yaw() : 0.0f;
    engine::GameObject& ring = engine().instantiate(
        *CircleStair, {0.0f, 2.0f * static_cast<float>(endlessLastCol + lastIndex), 0.0f}, kNoTurn, Cylinder.get());
    ring.transform.rotate({0.0f, towerYaw + static_cast<float>(c), 0.0f});
    stairs.emplace_back(ring);
    startAngle = c;
    endlessLastCol += 1;
}

void StairCreator::TrimStep() {
    // Once a levelled tower is all trimmed away there is nothing left to remove or follow.
    while (!stairs.empty() && !stairs.front()) stairs.pop_front();
    if (stairs.empty()) return;
    engine::GameObject& oldest = *stairs.front();
    stairs.pop_front();
    if (finisher) {
        const glm::vec3 ringPos = oldest.transform.position();
        const glm::vec3 p = finisher->transform.position();
        finisher->transform.setPosition({p.x, ringPos.y + 1.0f, p.z});
    }
    engine().destroy(oldest);
}

void StairCreator::ColIncrease(engine::GameObject& obj) {
    engine::GameObject* ring = obj.parent();
    const StairBase* base = ring ? ring->getComponent<StairBase>() : nullptr;
    if (!base || !(base->rotSpeed > 0.0f)) {
        if (Cylinder) lastRot = Cylinder->transform.rotation();
        lastPos = obj.transform.position();
    }
    colCount += 1;
    score += 10;
    const int type = LevelManager::type;
    if ((type == Levels || type == Multi) && bar && maxcount > 0)
        bar->setSize(45.0f, static_cast<float>((colCount - 1) * (800 / maxcount)));
    if ((type == Levels || type == Endless) && colCount >= 10) TrimStep();
    const bool secureShown = secureBar && secureBar->gameObject().activeSelf();
    if (type == Levels && colCount > secureCount && secureShown) {
        if (auto* image = secureBar->gameObject().getComponent<engine::Image>()) image->color = engine::Color::grey();
        if (MultiStair) MultiStair->setActive(false);  // the floor may have broken already
    }
    if (type == Multi && colCount > maxcount / 2 && secureShown) {
        secureBar->gameObject().setActive(false);
        if (MultiStair) MultiStair->setActive(false);
    }
    if (type == Endless && colCount >= 4) EndlessGrowth();
    if (type == Multi && colCount > maxcount) EndGame(true);
}

void StairCreator::IncreaseCurrentCoin(int count) {
    currentCoin += count;
    if (!currentCoin_UI) return;
    // Appended rather than concatenated: GCC 12 warns falsely on "+" + std::string at -O2.
    currentCoin_UI->text.assign(1, '+');
    currentCoin_UI->text += std::to_string(currentCoin);
}

void StairCreator::fixedUpdate(float) {
    const float y = ball ? ball->transform.position().y : 0.0f;
    if (topGra) {
        // Integer product then float, as the sky has always been computed; with no rings
        // (endless play) the quotient is infinite and the renderer clamps it.
        const float f = static_cast<float>(2 * maxcount);
        topGra->color.a = (y + 10.0f) / f;
    }
    if (stars) stars->color.a = (y - 10.0f) / (static_cast<float>(maxcount) * 1.5f);
    if (LevelManager::type == Endless && scoreText) scoreText->text = std::to_string(score);
}

void StairCreator::EndGame(bool success) {
    if (slideTutorial && slideTutorial->activeSelf()) slideTutorial->setActive(false);
    finish = true;
    if (success && LevelManager::type != Endless) successFinish = true;
}
