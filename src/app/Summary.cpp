/*
 * Counts finished runs frame by frame and builds the JSON object that reports the run and the
 * saved progress. The count relies on reached() being called after each frame, since it only sees
 * the controller's finish flag as it stands at that moment. summaryOf() reads the live scene, so
 * it has to run while the engine still holds it; without a run controller the run's own fields
 * fall back to zero or null.
 */
#include "app/Summary.h"

#include <cmath>

#include "actors/Ball.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "levels/GameType.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/MeshRenderer.h"
#include "run/StairCreator.h"
#include "store/CoinManager.h"

namespace {

// The last run's result screen stays this long before the game stops, so its end is seen
// through; the bot reads a screen for longer than this before it presses anything.
constexpr double kAfterEnd = 0.4;

StairCreator* runController(engine::Engine& e) { return StairCreator::Find(e); }

}  // namespace

bool EndedRuns::reached() {
    if (!run_) {
        run_ = runController(e_);  // looked up again only after a scene load
        counted_ = false;
        shownAt_ = -1.0;
    }
    const StairCreator* sc = run_.get();
    if (!sc || !sc->finish) return false;
    if (!counted_) {
        counted_ = true;
        ++ended_;
    }
    // With three runs wanted, the first two ends stop here; the third goes on once its result
    // screen is up.
    if (ended_ < wanted_ || !sc->endShown()) return false;
    // Negative means the screen has not been seen yet. First seen at 12.0, it gives true from
    // about 12.4.
    if (shownAt_ < 0) shownAt_ = e_.time();
    return e_.time() - shownAt_ >= kAfterEnd;
}

nlohmann::json summaryOf(engine::Engine& e, const EndedRuns& runs) {
    static const char* const modes[] = {"levels", "endless", "vs"};
    nlohmann::json j;
    const int type = LevelManager::type;
    // The range check keeps the index inside modes: a type of 3 gives "unknown".
    j["mode"] = type >= 0 && type <= 2 ? modes[type] : "unknown";
    const StairCreator* sc = StairCreator::Find(e);
    if ((type == Levels || type == Multi) && sc)
        j["level"] = sc->playedLevel();
    else
        j["level"] = nullptr;
    // Rounds to hundredths: 12.3456 becomes 1234.56, then 1235, then 12.35.
    j["seconds"] = std::round(e.time() * 100.0) / 100.0;
    j["frames"] = e.frameCount();
    j["colCount"] = sc ? sc->colCount : 0;
    j["score"] = sc ? sc->score : 0;
    j["currentCoin"] = sc ? sc->currentCoin : 0;
    // Null marks a run still in progress, or no run at all.
    if (sc && sc->finish)
        j["ended"] = sc->successFinish ? "success" : "failure";
    else
        j["ended"] = nullptr;
    j["runs"] = runs.ended();
    j["wallet"] = LocalDBManager::coinStore ? CoinManager::GetCoin() : 0;
    // The saved progress: endless and VS play never read the level catalogue's current level.
    const bool stored = LocalDBManager::lastLevel && LocalDBManager::lastLevel->store;
    j["levelId"] = stored ? LocalDBManager::lastLevel->store->levelId : 0;
    j["endlessScore"] = stored ? LocalDBManager::lastLevel->store->endlessScore : 0;
    const bool tallied = LocalDBManager::vsStat && LocalDBManager::vsStat->store;
    j["vswin"] = tallied ? LocalDBManager::vsStat->store->vswin : 0;
    j["vslost"] = tallied ? LocalDBManager::vsStat->store->vslost : 0;
    const Ball* ball = sc && sc->ball ? sc->ball->getComponent<Ball>() : nullptr;
    j["knocks"] = ball ? ball->knocks() : 0;
    j["floorFalls"] = ball ? ball->floorFalls() : 0;
    j["runSeconds"] = ball ? std::round(ball->playSeconds() * 100.0) / 100.0 : 0.0;
    const engine::MeshRenderer* ballLook = sc && sc->ball ? sc->ball->getComponent<engine::MeshRenderer>() : nullptr;
    // Both arms are json so that a missing renderer gives a JSON null, not a string.
    j["skin"] = ballLook ? nlohmann::json(ballLook->material.name) : nlohmann::json(nullptr);
    return j;
}
