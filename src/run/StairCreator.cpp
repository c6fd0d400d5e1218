/*
 * Builds the tower for the current game type, follows the climb, and settles the run's end and its
 * coins. onStart() picks one of three builders; ColIncrease() then counts landings, trims or grows
 * the tower and moves the bars; EndGame() closes the run, records what is owed through
 * PayoutPending and starts the payout. MoveCoins() and MoveCoinBoost() pay over time, and
 * SettlePayouts() pays the rest when the scene is left. The flags finish, successFinish and
 * chestExists steer these steps, while payouts_ counts the payouts still running.
 */
#include "run/StairCreator.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "actors/Ball.h"
#include "actors/CircleGold.h"
#include "actors/RingLayout.h"
#include "actors/RunView.h"
#include "actors/StairBase.h"
#include "ads/AdManager.h"
#include "ads/DateTimeText.h"
#include "ads/InterstitialPacing.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "levels/LevelManager.h"
#include "platform/core/Animator.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MeshRenderer.h"
#include "platform/core/TextFormat.h"
#include "platform/services/Analytics.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"
#include "run/LevelEndFail.h"
#include "run/LevelEndSuccess.h"
#include "store/CoinManager.h"
#include "store/PayoutPending.h"
#include "store/StoreResource.h"

namespace {

// GLM's constructor takes w first, so this is the identity rotation.
const glm::quat kNoTurn{1.0f, 0.0f, 0.0f, 0.0f};

// What the VS chest holds.
constexpr int kChestCoins = 50;

// Null when the reference is empty or the object has no LevelEndFail, so callers test the result.
LevelEndFail* FailScreen(const engine::ObjectRef& screen) {
    return screen ? screen->getComponent<LevelEndFail>() : nullptr;
}

LevelEndSuccess* SuccessScreen(const engine::ObjectRef& screen) {
    return screen ? screen->getComponent<LevelEndSuccess>() : nullptr;
}

AdManager* FindAdManager(const engine::Engine& e) {
    AdManager* ads = AdManager::Find(e);
    if (!ads) engine::Log::error("no ad manager (tag \"AdManager\") for a rewarded ad");
    return ads;
}

void LogEvent(std::string_view name, std::vector<services::EventParameter> parameters) {
    services::Locator::analytics().logEvent(name, std::move(parameters));
}

std::string PlusText(int n) {
    // Appended rather than concatenated: GCC 12 warns falsely on "+" + std::string at -O2.
    std::string text(1, '+');
    text += std::to_string(n);
    return text;
}

}  // namespace

// Makes the LocalDBManager object from its template unless one with that tag is already there, so
// loading the scene again does not add a second. It comes before onStart(), which reads
// LocalDBManager's static fields.
void StairCreator::onCreate() {
    if (engine().findWithTag("LocalDBManager")) return;
    if (const engine::Template* registry = engine().resources().findTemplate("LocalDBManager"))
        engine().instantiate(*registry);
    else
        engine::Log::error("no template at resource path \"LocalDBManager\"");
}

void StairCreator::CheckWiring() const {
    // The scene's builder hands over every one of these; the run never lets them go, so past this
    // point they are used without a test.
    RINGHOP_ASSERT(CircleStair && CircleGold && chestTemplate && finishTemplate);
    RINGHOP_ASSERT(ball && Cylinder && finisher && MultiStair && enemyBall && fountainWin);
    RINGHOP_ASSERT(bar && enemyBar && secureBar && levelProgress && slideTutorial);
    RINGHOP_ASSERT(topGra && stars && finishAudio);
    RINGHOP_ASSERT(scoreText && currentCoin_UI && highScoreText && lastScoreText);
    RINGHOP_ASSERT(endGame && levelEndFailUI && levelEndEndlessUI && levelEndSuccessUI && tapToCollect_chestTap);
    RINGHOP_ASSERT(percentage_levelEndFailUI && levelName_levelEndFailUI);
    RINGHOP_ASSERT(percentage_levelEndSuccessUI && levelName_levelEndSuccessUI);
}

// The order matters: CheckWiring() comes before the references are used, and FaceFirstRing() needs
// the rings that the builder has placed. An unknown type builds nothing and leaves stairs empty,
// which FaceFirstRing() accepts.
void StairCreator::onStart() {
    CheckWiring();
    interTimeLimit = static_cast<float>(LocalDBManager::interTimeLimit);
    engine::Log::info("intertimelimit setted: " + engine::shortestText(interTimeLimit));
    MigrateHighScore();
    topGra->color = colors[static_cast<std::size_t>(engine().random().rangeInt(0, 5))];
    LastAdTime();
    if (LevelManager::type == Endless) scoreText->enabled = true;
    ApplyBallSkin();
    lastIndex = 0;
    switch (LevelManager::type) {
        case Levels:
            BuildLevelsTower();
            break;
        case Multi:
            BuildMultiTower();
            break;
        case Endless:
            BuildEndlessTower();
            break;
        default:
            engine::Log::error("unknown game type " + std::to_string(LevelManager::type));
            break;
    }
    FaceFirstRing();
}

// Turns the whole tower and not the ring, so the angles between the rings stay as built. The first
// ring ends at kFirstRingTurn on the side where it already was: from -40 degrees the tower turns
// by 40 - kFirstRingTurn, which brings the ring to -kFirstRingTurn.
void StairCreator::FaceFirstRing() {
    if (!Cylinder || stairs.empty() || !stairs.front()) return;
    // The ring's yaw as seen from the ball's column.
    const float a = signedAngle(stairs.front()->transform.yaw());
    const float wanted = a >= 0.0f ? ringlayout::kFirstRingTurn : -ringlayout::kFirstRingTurn;
    Cylinder->transform.rotate({0.0f, wanted - a, 0.0f});
}

void StairCreator::MigrateHighScore() {
    services::SettingsStore& settings = services::Locator::settings();
    // A missing key and one already cleared both read 0, so a score that has been moved is not
    // moved again.
    const int old = settings.getInt("highScore", 0);
    if (old < 1) return;
    engine::Log::info("tesd");
    LocalDBManager::lastLevel->store->endlessScore = old;
    // The old key is cleared only once the score is on the disk in its new home; otherwise the
    // next start moves it again.
    if (!LocalDBManager::lastLevel->SaveData() || !LocalDBManager::lastLevel->Flush()) return;
    settings.setInt("highScore", 0);
}

// While firstEntryToday is set, the interstitial clock restarts from now, so the wait for the next
// ad counts from this start. Clearing the flag keeps a later scene load from restarting the clock
// once more.
void StairCreator::LastAdTime() {
    services::SettingsStore& settings = services::Locator::settings();
    AdManager* ads = AdManager::Find(engine());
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
    // With neither the chosen skin nor the basic one found, the ball keeps the material it has.
    if (!material || !ball) return;
    if (auto* mesh = ball->getComponent<engine::MeshRenderer>()) mesh->material = *material;
}

// Hangs a ring under Cylinder, so that it turns with the tower. stairs is the queue that
// TrimStep() empties from the front. stairlist keeps the climbing order by index for MoveEnemy();
// endless play, which has no opponent, passes false.
engine::GameObject& StairCreator::PlaceRing(float y, float angle, bool intoStairlist) {
    engine::GameObject& ring = engine().instantiate(*CircleStair, {0.0f, y, 0.0f}, kNoTurn, Cylinder.get());
    ring.transform.rotate({0.0f, angle, 0.0f});
    stairs.emplace_back(ring);
    if (intoStairlist) stairlist.emplace_back(ring);
    return ring;
}

void StairCreator::BuildLevelsTower() {
    secureCount = LocalDBManager::secureCount;
    secureBar->gameObject().setActive(true);
    if (MultiStair) MultiStair->setActive(true);
    enemyBall->setActive(false);

    LevelManager::Initialize();
    // Noted separately because EndGame() moves LevelManager::levelId on after a win.
    playedLevel_ = LevelManager::levelId;
    // at() throws for an index outside the table instead of reading past its end.
    const Level& L = LevelManager::levels.at(LevelManager::levelId);
    maxcount = L.count;
    for (int i = 0; i < L.count; ++i) {
        // Rings stand 2 units apart, the first at height 2, so a level of 30 rings ends at height
        // 60.
        engine::GameObject& ring = PlaceRing(2.0f * static_cast<float>(i + 1), static_cast<float>(L.angles[i]), true);
        if (i == L.count - 1) {
            ring.getComponent<StairBase>()->last = true;
            lastAng = static_cast<float>(L.angles[i]);
        }
    }
    const float top = 2.0f * static_cast<float>(L.count);
    // Six gold rings stand above the top ring at steps of 0.7, from 0.7 to 4.2 over it, each
    // turned 10 degrees further than the one below.
    for (int i = 0; i < 6; ++i) {
        engine::GameObject& ring = engine().instantiate(
            *CircleGold, {0.0f, top + 0.7f * static_cast<float>(i + 1), 0.0f}, kNoTurn, Cylinder.get());
        ring.transform.rotate({0.0f, 10.0f * static_cast<float>(i), 0.0f});
        ring.getComponent<::CircleGold>()->Init(false, i);
    }
    // A spiral of 51 more gold rings follows at the same spacing: j = 5 lies 4.9 above the top
    // ring and j = 55 lies 39.9 above it, and their numbers run on from 6 to 56. The spiral starts
    // at the last ring's angle and turns s degrees a ring, so with s = 4 its end is 200 degrees
    // round.
    const int b = engine().random().rangeInt(2, 10);
    const int s = engine().random().rangeInt(0, 2) == 1 ? -b : b;
    for (int j = 5; j <= 55; ++j) {
        engine::GameObject& ring = engine().instantiate(
            *CircleGold, {0.0f, top + 0.7f * static_cast<float>(j + 2), 0.0f}, kNoTurn, Cylinder.get());
        ring.transform.rotate({0.0f, lastAng + static_cast<float>((j - 5) * s), 0.0f});
        ring.getComponent<::CircleGold>()->Init(true, j + 1);
    }
    // One unit above the top ring. No parent is passed, so unlike the rings it is not hung under
    // Cylinder.
    engine().instantiate(*finishTemplate, {0.0f, 2.0f * static_cast<float>(maxcount) + 1.0f, 0.0f}, kNoTurn);
}

void StairCreator::BuildMultiTower() {
    secureBar->gameObject().setActive(true);
    if (MultiStair) MultiStair->setActive(true);
    enemyBall->setActive(true);

    LevelManager::Initialize();
    // The VS tower borrows the layout of a random level. LevelManager::levelId is left alone, so
    // VS play does not change how far the player has come in the levels.
    const int k = engine().random().rangeInt(10, 95);
    activeLevelId = k;
    playedLevel_ = k;
    const Level& L = LevelManager::levels.at(k);
    maxcount = L.count;
    for (int i = 0; i < L.count; ++i) {
        engine::GameObject& ring = PlaceRing(2.0f * static_cast<float>(i + 1), static_cast<float>(L.angles[i]), true);
        // MoveEnemy() knows the top ring by this number: there id + 1 equals maxcount.
        ring.getComponent<StairBase>()->id = i;
    }
    engine::GameObject& c =
        engine().instantiate(*chestTemplate, {0.0f, 2.0f * static_cast<float>(L.count) + 1.25f, 0.0f}, kNoTurn);
    c.transform.rotate({0.0f, 180.0f, 0.0f});
    chest = c;
    // While this is set, a win waits for a tap: FinishSequence() shows the prompt instead of
    // starting the payout, and Owed() counts the chest's coins as well.
    chestExists = true;
    engine().instantiate(*finishTemplate, {0.0f, 2.0f * static_cast<float>(maxcount) + 1.0f, 0.0f}, kNoTurn);
}

void StairCreator::BuildEndlessTower() {
    levelProgress->setActive(false);
    enemyBall->setActive(false);
    // startAngle carries the angle of the last ring forward, because NextEndlessAngle() draws each
    // new one relative to it. EndlessGrowth() goes on from the values left here.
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

// Adds one ring on top for a landing, while TrimStep() takes rings away below. The angle limits
// change when endlessLastCol equals a row's ring number, and stay until the next row is met: steps
// of 35 to 80 from 21 on, then 25 to 150 from 35 on.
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
    // The tower may have turned since the first rings were placed, so its yaw is added to keep the
    // new angle relative to the tower. startAngle keeps c without the yaw, so the next draw is not
    // shifted by it.
    const float towerYaw = Cylinder->transform.yaw();
    engine::GameObject& ring = engine().instantiate(
        *CircleStair, {0.0f, 2.0f * static_cast<float>(endlessLastCol + lastIndex), 0.0f}, kNoTurn, Cylinder.get());
    ring.transform.rotate({0.0f, towerYaw + static_cast<float>(c), 0.0f});
    stairs.emplace_back(ring);
    startAngle = c;
    endlessLastCol += 1;
}

// Takes away the lowest ring still standing. References whose ring is already gone read as null
// and are dropped first, so that a call removes a live one. finisher is raised to 1 unit above the
// removed ring and so follows the climb from below; the ring's position is read before the ring is
// destroyed.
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
    // A ring with a rotSpeed above 0 is no checkpoint: the landing before it stays the place where
    // ContinueCallBack() puts the ball back. The tower's rotation and the height are stored
    // together, since both are needed to bring the ring under the ball again.
    if (!base || !(base->rotSpeed > 0.0f)) {
        lastRot = Cylinder->transform.rotation();
        lastPos = obj.transform.position();
        hasCheckpoint = true;
    }
    colCount += 1;
    score += 10;
    const int type = LevelManager::type;
    // The bar grows in whole pixels, as 800 / maxcount is an integer division: with 30 rings a
    // step is 26, and the tenth landing sets 9 * 26 = 234. The first landing leaves it at 0, and
    // the test on maxcount keeps out a division by zero.
    if ((type == Levels || type == Multi) && maxcount > 0)
        bar->setSize(45.0f, static_cast<float>((colCount - 1) * (800 / maxcount)));
    // From the tenth landing on, a ring goes for each new one reached. VS play keeps its rings,
    // because MoveEnemy() still has to set the opponent on them.
    if ((type == Levels || type == Endless) && colCount >= 10) TrimStep();
    const bool secureShown = secureBar->gameObject().activeSelf();
    // With a secureCount of 5, the sixth landing turns the bar grey. The bar stays visible here,
    // so the later landings pass through this again with the same result.
    if (type == Levels && colCount > secureCount && secureShown) {
        if (auto* image = secureBar->gameObject().getComponent<engine::Image>()) image->color = engine::Color::grey();
        if (MultiStair) MultiStair->setActive(false);  // the floor may have broken already
    }
    // In VS play the floor lasts for half the tower: of 21 rings the integer half is 10, so the
    // eleventh landing removes it. With the bar hidden, secureShown is false from then on and this
    // is skipped.
    if (type == Multi && colCount > maxcount / 2 && secureShown) {
        secureBar->gameObject().setActive(false);
        if (MultiStair) MultiStair->setActive(false);
    }
    if (type == Endless && colCount >= 4) EndlessGrowth();
    // The win takes one landing more than there are rings: a tower of 20 is won at a count of 21.
    if (type == Multi && colCount > maxcount) EndGame(true);
}

void StairCreator::IncreaseCurrentCoin(int count) {
    currentCoin += count;
    currentCoin_UI->text = PlusText(currentCoin);
}

// Sets the sky by the ball's height. With 20 rings, a ball at height 30 gives topGra an alpha of
// (30 + 10) / 40 = 1 and stars (30 - 10) / 30, about 0.67; below height 10 the stars' value is
// negative.
void StairCreator::fixedUpdate(float) {
    const float y = ball->transform.position().y;
    // Integer product then float, as the sky has always been computed; with no rings (endless
    // play) the quotient is infinite and the renderer clamps it.
    const float f = static_cast<float>(2 * maxcount);
    topGra->color.a = (y + 10.0f) / f;
    stars->color.a = (y - 10.0f) / (static_cast<float>(maxcount) * 1.5f);
    if (LevelManager::type == Endless) scoreText->text = std::to_string(score);
}

// ---- the end of a run --------------------------------------------------------------------------

int StairCreator::Percentage() const {
    // Without a ring count there is nothing to divide by.
    if (maxcount <= 0) return 0;
    // In 32-bit floats, the quotient first and then the product, each rounded: 54 of 100 reads 52.
    const float quotient = static_cast<float>(colCount - 1) / static_cast<float>(maxcount);
    const float product = quotient * 100.0f;
    // A fall before the first landing would read -4%: nothing climbed reads 0%.
    return std::clamp(static_cast<int>(product), 0, 100);
}

void StairCreator::update(float) {
    // The opponent sets off on the first frame of VS play that is not paused, and enemyStarted
    // keeps the following frames from starting another routine.
    if (!LocalDBManager::paused && LevelManager::type == Multi && !enemyStarted) {
        enemyStarted = true;
        startRoutine(MoveEnemy());
    }
    if (finish) FinishedRunStep();
}

// Runs on each frame while finish is set, and holds the ball's speed at 0 every time. Past that it
// only waits for the tap that opens the chest of a won VS run.
void StairCreator::FinishedRunStep() {
    if (auto* b = ball->getComponent<Ball>()) b->speed = 0.0f;
    if (!chestExists || !successFinish || !engine().input().pointerDown) return;
    if (chest) {
        if (auto* animator = chest->getComponent<engine::Animator>()) animator->play("chest_open");
        if (auto* audio = chest->getComponent<engine::AudioSource>()) audio->play();
    }
    // The chest's coins join currentCoin before the payout is started, so they are counted out
    // with the rest: 12 collected coins become 62. Clearing chestExists afterwards lets only one
    // tap pay.
    IncreaseCurrentCoin(kChestCoins);
    startRoutine(MoveCoins(2.5f));
    chestExists = false;
    engine::setActive(tapToCollect_chestTap, false);
}

// Ends the run in the way of its game type. Where coins are paid, the debt goes to PayoutPending
// before the progress is saved, so neither is kept without the other; a failed level and a lost VS
// run start no payout. finish is set last and turns further calls away until ContinueCallBack()
// clears it.
void StairCreator::EndGame(bool success) {
    // The opponent's attempts at the top ring, the final rise and the finisher can each report
    // the end of one run; a second end would count and log another game.
    if (finish) return;
    if (slideTutorial && slideTutorial->activeSelf()) slideTutorial->setActive(false);
    const int type = LevelManager::type;
    if (type == Endless) {
        LogEvent("Level_Endless",
                 {{"coin_count_str", std::to_string(currentCoin)}, {"coin_count_int", currentCoin}, {"score", score}});
        LogEvent("Game_Played", {{"level_type", "1"}});
        engine::setActive(levelEndEndlessUI, true);
        scoreText->enabled = false;
        if (LevelEndFail* screen = FailScreen(levelEndEndlessUI)) screen->Show();
        LastLevel& record = *LocalDBManager::lastLevel->store;
        // The record is raised only after Owe(), so this test and the one below see the same old
        // value, and best carries the score exactly when the record is about to take it. Equalling
        // the record counts as well.
        PayoutProgress best;
        if (score >= record.endlessScore) best.endlessBest = score;
        PayoutPending::Owe(boostLeft_ + currentCoin, best);
        startRoutine(MoveCoins(0.2f));
        if (score >= record.endlessScore) {
            record.endlessScore = score;
            LocalDBManager::lastLevel->SaveData();
        }
        highScoreText->text = "High Score: " + std::to_string(record.endlessScore);
        lastScoreText->text = std::to_string(score);
    } else if (type == Multi) {
        VSStat& tally = *LocalDBManager::vsStat->store;
        if (success) {
            // The win is saved only with its coins and the chest owed: a quit before the tap
            // pays the chest as if tapped.
            PayoutProgress win;
            // tally still holds the count before this win, so the total to be recorded is one
            // more: 4 wins so far are owed as 5. The tally itself follows after Owe().
            win.vswin = tally.vswin + 1;
            PayoutPending::Owe(boostLeft_ + currentCoin + (chestExists ? kChestCoins : 0), win);
            tally.vswin += 1;
            LocalDBManager::vsStat->SaveData();
            enemyStarted = false;
        } else {
            tally.vslost += 1;
            LocalDBManager::vsStat->SaveData();
        }
        // Wins by losses, not a percentage.
        const int winpercentage = tally.vslost == 0 ? 0 : tally.vswin / tally.vslost;
        if (success) {
            LogMultiResult("Multi_Completed", winpercentage);
            FinishSequence();
        } else {
            engine::setActive(levelEndFailUI, true);
            if (LevelEndFail* screen = FailScreen(levelEndFailUI)) screen->Show();
            percentage_levelEndFailUI->text = "You lost :(";
            levelName_levelEndFailUI->text = "VS Mode!";
            LogMultiResult("Multi_Failed", winpercentage);
        }
        LogEvent("Multi_End", {{"level_id", std::to_string(activeLevelId + 1)},
                               {"completed", success ? 1 : 0},
                               {"enemySecond", engine::shortestText(LocalDBManager::enemySecond)},
                               {"enemyChance", std::to_string(LocalDBManager::enemyChance)},
                               {"winpercentage", winpercentage}});
        LogEvent("Game_Played", {{"level_type", "2"}});
    } else if (type == Levels) {
        if (success) {
            // Logged before the advance below, because the event reads levelId and has to name the
            // level just played.
            LogLevelsResult("Level_Completed");
            // The last level is played again.
            if (LevelManager::levelId + 1 != static_cast<int>(LevelManager::levels.size())) LevelManager::levelId += 1;
            // The advance is saved only with the coins owed for it, and they with it.
            PayoutProgress advance;
            advance.levelId = LevelManager::levelId;
            PayoutPending::Owe(boostLeft_ + currentCoin, advance);
            LocalDBManager::lastLevel->store->levelId = LevelManager::levelId;
            LocalDBManager::lastLevel->SaveData();
            FinishSequence();
        } else {
            engine::setActive(levelEndFailUI, true);
            if (LevelEndFail* screen = FailScreen(levelEndFailUI)) screen->Show();
            percentage_levelEndFailUI->text = std::to_string(Percentage()) + "%";
            levelName_levelEndFailUI->text = "Level " + std::to_string(LevelManager::levelId + 1);
            LogLevelsResult("Level_Failed");
        }
        LogEvent("Level_End",
                 {{"level_id", std::to_string(LevelManager::levelId + 1)}, {"completed", success ? 1 : 0}});
        LogEvent("Game_Played", {{"level_type", "0"}});
    }
    finish = true;
}

void StairCreator::LogLevelsResult(const char* event) const {
    LogEvent(event, {{"level_id", std::to_string(LevelManager::levelId + 1)},
                     {"coin_count_str", std::to_string(currentCoin)},
                     {"coin_count_int", currentCoin},
                     {"chest", chestExists ? 1 : 0}});
}

// winpercentage is the whole-number quotient that EndGame() works out after counting the game: 7
// wins and 2 losses give 3, and with no losses it is 0.
void StairCreator::LogMultiResult(const char* event, int winpercentage) const {
    LogEvent(event, {{"level_id", std::to_string(activeLevelId + 1)},
                     {"coin_count_str", std::to_string(currentCoin)},
                     {"coin_count_int", currentCoin},
                     {"chest", chestExists ? 1 : 0},
                     {"enemySecond", engine::shortestText(LocalDBManager::enemySecond)},
                     {"enemyChance", std::to_string(LocalDBManager::enemyChance)},
                     {"winpercentage", winpercentage}});
}

// With a chest the payout waits for the tap in FinishedRunStep(); otherwise it starts here with a
// delay of 0.4 seconds. successFinish also stops the opponent in MoveEnemy() and makes
// ContinueCallBack() refuse to resume the run.
void StairCreator::FinishSequence() {
    finishAudio->play();
    successFinish = true;
    if (chestExists)
        engine::setActive(tapToCollect_chestTap, true);
    else
        startRoutine(MoveCoins(0.4f));
}

// Counts currentCoin down into the player's balance and, outside endless play, brings up the
// success screen afterwards. payouts_ is raised before the first wait, so that Owed() and
// endShown() already take the payout into account while it is delayed.
engine::Routine StairCreator::MoveCoins(float time) {
    ++payouts_;
    // currentCoin runs down to 0 below, so the full amount is kept here for MoveCoinBoost() to
    // work from.
    oldCurrentCoin = currentCoin;
    co_await engine::WaitForSeconds{time};
    if (currentCoin >= 1)
        if (auto* audio = currentCoin_UI->gameObject().getComponent<engine::AudioSource>()) audio->play();
    // For 200 coins the step is 0.005 seconds, and a frame of 16 ms pays three or four of them.
    // With no coins the step is infinite, but the loop then ends at its first test, before the
    // step is used.
    const double step = 1.0 / static_cast<double>(currentCoin);
    // One coin every 1/N seconds, so the whole amount takes about a second. A frame is longer
    // than that step for big amounts, so each frame pays every coin that has come due.
    double due = engine().time();
    while (true) {
        // due advances by whole steps and not from the current time, so a late frame catches up on
        // the coins it missed. The small margin keeps rounding from putting a coin off to the next
        // frame.
        while (engine().time() + 1e-9 >= due) {
            if (currentCoin <= 0) {
                currentCoin_UI->text.clear();
                --payouts_;
                // A coin boost that is still paying keeps the debt on record; whichever routine
                // finishes last settles it.
                if (Owed() == 0) PayoutPending::Settled();
                if (LevelManager::type != Endless) startRoutine(ShowLevelEndSuccessUIWithTime(0.3f));
                co_return;
            }
            currentCoin -= 1;
            currentCoin_UI->text = PlusText(currentCoin);
            CoinManager::AddCoin(1);
            due += step;
            if (currentCoin <= 0) break;  // "+0" shows until the step is over
        }
        // After the last coin this waits one more step, and the next pass then clears the text and
        // ends the routine.
        co_await engine::WaitForSeconds{static_cast<float>(due - engine().time())};
    }
}

engine::Routine StairCreator::ShowLevelEndSuccessUIWithTime(float time) {
    co_await engine::WaitForSeconds{time};
    ShowLevelEndSuccessUI();
}

// Reached once the payout is over, for a won level and a won VS run alike; VS play then replaces
// both texts with its own.
void StairCreator::ShowLevelEndSuccessUI() {
    engine::setActive(levelEndSuccessUI, true);
    if (LevelEndSuccess* screen = SuccessScreen(levelEndSuccessUI)) screen->Show();
    percentage_levelEndSuccessUI->text = std::to_string(Percentage()) + "%";
    // Read now: after a won level this is the level that comes next.
    levelName_levelEndSuccessUI->text = "Level " + std::to_string(LevelManager::levelId + 1);
    if (LevelManager::type == Multi) {
        percentage_levelEndSuccessUI->text = "You win!";
        levelName_levelEndSuccessUI->text = "VS Mode!";
    }
}

// True only when the end has come to rest: the run is over, no payout or boost is counting, and
// one of the result screens is up. A won VS run with its chest untapped reads false, as its screen
// comes after the payout.
bool StairCreator::endShown() const {
    if (!finish || payouts_ > 0 || boostLeft_ > 0) return false;
    const auto up = [](const engine::ObjectRef& screen) { return screen && screen->activeInHierarchy(); };
    return up(levelEndSuccessUI) || up(levelEndFailUI) || up(levelEndEndlessUI);
}

// ---- continue and coin boost ------------------------------------------------------------------

void StairCreator::Continue() {
    if (AdManager* ads = FindAdManager(engine())) ads->ShowReward("continue");
    // The offer goes whether or not an ad was shown; the restart button stays.
    if (LevelEndFail* screen = FailScreen(levelEndFailUI)) screen->Done();
    if (LevelEndFail* screen = FailScreen(levelEndEndlessUI)) screen->Done();
}

// Puts a failed run back at its last checkpoint. The ball keeps its x and z, so it is lastRot that
// turns the ring under it again, and the ball starts 0.3 above lastPos with no speed. Clearing
// finish lets EndGame() end the run a second time.
void StairCreator::ContinueCallBack() {
    // An ad that completes once the run has been left, or for a run that did not fail, has
    // nothing to resume: putting the ball back would only break the run that is on.
    if (!finish || successFinish) {
        engine::Log::error("a continue arrived for a run that has not failed; nothing to resume");
        return;
    }
    finish = false;
    Cylinder->transform.setRotation(lastRot);
    const glm::vec3 p = ball->transform.position();
    ball->transform.setPosition({p.x, lastPos.y + 0.3f, p.z});
    if (auto* b = ball->getComponent<Ball>()) b->speed = 0.0f;
    engine::setActive(endGame, false);
    engine::setActive(levelEndFailUI, false);
    // Done() holds for the rest of the scene, so another failure shows the restart button without
    // a second offer.
    if (LevelEndFail* screen = FailScreen(levelEndFailUI)) screen->Done();
    if (LevelEndFail* screen = FailScreen(levelEndEndlessUI)) screen->Done();
    engine::setActive(levelEndEndlessUI, false);
    if (LevelManager::type == Endless) scoreText->enabled = true;
}

void StairCreator::CoinBoost() {
    if (AdManager* ads = FindAdManager(engine())) ads->ShowReward("coin");
    if (LevelEndSuccess* screen = SuccessScreen(levelEndSuccessUI)) screen->Done();
}

void StairCreator::CoinBoostCallBack() {
    // The boost triples a won run's payout; with no won run on screen there is nothing to boost.
    if (!successFinish) {
        engine::Log::error("a coin boost arrived without a won run; nothing to boost");
        return;
    }
    // The routine is started before the debt is recorded, because MoveCoinBoost() raises
    // boostLeft_ ahead of its first wait and Owed() has to include that amount.
    startRoutine(MoveCoinBoost(0.1f));
    // Once the ad has been watched the whole boost is the player's: a boost cut short is paid in
    // full, at once when the run is left, or at the next start.
    PayoutPending::Owe(Owed());
    LogEvent("CoinBoost", {{"coin_amount", oldCurrentCoin * 3}});
}

// Pays three times the amount that MoveCoins() noted, or 50 when that is 0: 12 coins give 36, one
// every sixtieth of a second. What remains is kept in boostLeft_ and not in a local, so
// SettlePayouts() can end the loop by setting it to 0.
engine::Routine StairCreator::MoveCoinBoost(float time) {
    const int b = oldCurrentCoin * 3 > 0 ? oldCurrentCoin * 3 : 50;
    boostLeft_ += b;
    co_await engine::WaitForSeconds{time};
    if (currentCoin_UI)
        if (auto* audio = currentCoin_UI->gameObject().getComponent<engine::AudioSource>()) audio->play();
    // 0.6 seconds for the whole boost, paid as its coins come due, as in the payout.
    const double step = 0.6 / static_cast<double>(b);
    double due = engine().time();
    while (boostLeft_ > 0) {
        while (boostLeft_ > 0 && engine().time() + 1e-9 >= due) {
            boostLeft_ -= 1;
            CoinManager::AddCoin(1);
            due += step;
        }
        if (boostLeft_ > 0) co_await engine::WaitForSeconds{static_cast<float>(due - engine().time())};
    }
    if (Owed() == 0) PayoutPending::Settled();
}

// The component is looked for on the main camera; without a camera or the component the result is
// null, which callers have to test.
StairCreator* StairCreator::Find(const engine::Engine& engine) {
    engine::GameObject* cam = engine.mainCamera();
    return cam ? cam->getComponent<StairCreator>() : nullptr;
}

// Adds up what has not reached the balance yet. During a payout currentCoin is the part still to
// come, so 30 coins left and 10 of a boost make 40. With a won chest untapped no payout is
// running, and the collected coins count together with the chest's: 30 + 50 = 80.
int StairCreator::Owed() const {
    int owed = boostLeft_;
    if (payouts_ > 0) owed += std::max(currentCoin, 0);
    // A won VS run whose chest waits for its tap.
    else if (successFinish && chestExists)
        owed += std::max(currentCoin, 0) + kChestCoins;
    return owed;
}

// Pays all that remains in one go. Owed() has to be read before the fields it adds up are cleared,
// and they are cleared so that a routine which still resumes finds nothing left to pay twice.
void StairCreator::SettlePayouts() {
    const int owed = Owed();
    boostLeft_ = 0;
    if (payouts_ > 0) currentCoin = 0;
    if (successFinish && chestExists) {
        // Opened as if tapped; nothing is left to tap.
        currentCoin = 0;
        chestExists = false;
        engine::setActive(tapToCollect_chestTap, false);
    }
    if (owed > 0) CoinManager::AddCoin(owed);
    PayoutPending::Settled();
}

// ---- retry and next level -------------------------------------------------------------------

void StairCreator::RestartLevel() {
    LogEvent("Button_Clicked", {{"button_name", "restart_level"}});
    engine::Log::info(FormatDateTime(ReadInterLastTime(services::Locator::settings())));
    ShowInterIfDue(engine(), interTimeLimit);
    if (LevelManager::type == Multi) {
        // The reloaded scene shows the VS menu again.
        LocalDBManager::paused = true;
        LocalDBManager::firstStart = true;
    }
    // Coins still counting up are paid before the scene goes, not lost with it.
    SettlePayouts();
    engine().loadScene(0);
}

void StairCreator::NextLevel() {
    LogEvent("Button_Clicked", {{"button_name", "next_level"}});
    ShowInterIfDue(engine(), interTimeLimit);
    // The level to play next is saved and the coins are settled before loadScene(), because the
    // counts still open are held by this component.
    LocalDBManager::lastLevel->store->levelId = LevelManager::levelId;
    LocalDBManager::lastLevel->SaveData();
    SettlePayouts();
    engine().loadScene(0);
}

// ---- the VS opponent ---------------------------------------------------------------------------

engine::Routine StairCreator::MoveEnemy() {
    enemyBar->gameObject().setActive(true);
    // A remote value above ten seconds would leave the opponent standing; it reads as 1.5.
    const float sec = LocalDBManager::enemySecond > 10.0f ? 1.5f : LocalDBManager::enemySecond;
    const int chance = LocalDBManager::enemyChance;
    // The ring the opponent tries next. A missed roll leaves it unchanged, so the same ring is
    // tried again.
    std::size_t i = 0;
    while (true) {
        if (i >= stairlist.size()) co_return;
        // The same whole-pixel step as the player's bar in ColIncrease(), so the two can be
        // compared: with 20 rings a step is 40, and i = 5 gives 200.
        if (enemyBar && maxcount > 0)
            enemyBar->setSize(45.0f, static_cast<float>(static_cast<int>(i) * (800 / maxcount)));
        if (successFinish) co_return;
        engine::GameObject* ring = stairlist[i].get();
        const StairBase* base = ring ? ring->getComponent<StairBase>() : nullptr;
        // The player loses as soon as the opponent's turn comes to the top ring, before the roll
        // for it: with 20 rings that is id 19. If the run has already ended, EndGame() returns
        // without doing anything.
        if (base && base->id + 1 == maxcount) EndGame(false);
        const int r = engine().random().rangeInt(0, 100);
        engine::Log::info("move enemy: " + std::to_string(r));
        // With a chance of 70, a roll of 69 succeeds and a roll of 70 misses.
        if (r < chance) {
            if (enemyBall && ring) {
                // As a child of the ring the opponent turns with the tower, and its place is given
                // relative to that ring.
                enemyBall->setParent(ring);
                enemyBall->transform.setLocalPosition({0.0f, 0.3f, 1.6f});
            }
            co_await engine::WaitForSeconds{sec};
            ++i;
        } else {
            // A miss costs half the time of a jump: 0.75 seconds when sec is 1.5.
            co_await engine::WaitForSeconds{sec * 0.5f};
            engine::Log::info("enemy cannot jump");
        }
    }
}
