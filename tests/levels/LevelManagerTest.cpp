// The level catalogue as the game reads it at the first scene start: once per process, with the
// current level taken from the stored progress.

#include <gtest/gtest.h>

#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "levels/LevelManager.h"
#include "levels/LevelText.h"
#include "run/StairCreator.h"
#include "support/GameFixture.h"

namespace {

// Fixture for the tests that need a stored level or the size of the catalogue. launch() and
// frame() come from GameFixture, and the tests read the static members of LevelManager after the
// frame that starts the scene.
class LevelManagerTest : public GameFixture {
protected:
    // Stores a level as the last reached one and starts a new launch on it.
    void relaunchAtStoredLevel(int stored) {
        LocalDBManager::lastLevel->store->levelId = stored;
        // SaveData must succeed before the relaunch, since the new launch is meant to find the
        // level in the stored data. A failed ASSERT leaves only this helper, so relaunch() is then
        // skipped while the calling test runs on.
        ASSERT_TRUE(LocalDBManager::lastLevel->SaveData());
        relaunch();
    }

    // Parses the text held by the running engine, so the expected count follows the shipped levels
    // instead of a fixed number. Needs a launch first, because the pointer is dereferenced
    // unchecked.
    int shippedLevelCount() {
        const std::string* text = engine->resources().findText("levels");
        return static_cast<int>(parseLevelText(*text, "levels").levels.size());
    }
};

TEST_F(LevelManagerTest, FirstLaunchReadsTheCatalogueAtTheFirstSceneStartAndPlaysLevelZero) {
    launch();
    EXPECT_FALSE(LevelManager::initialized);
    frame();
    EXPECT_TRUE(LevelManager::initialized);
    EXPECT_EQ(LevelManager::levelId, 0);
    EXPECT_EQ(static_cast<int>(LevelManager::levels.size()), shippedLevelCount());
    EXPECT_EQ(LevelManager::levels.begin()->first, 0);
    // With n distinct integer keys, a first key of 0 and a last key of n - 1 leave no room for a
    // gap.
    EXPECT_EQ(LevelManager::levels.rbegin()->first, shippedLevelCount() - 1);
}

TEST_F(LevelManagerTest, StoredLevelIsTheCurrentLevelOfTheNextLaunch) {
    launch();
    frame();
    relaunchAtStoredLevel(42);
    frame();
    EXPECT_EQ(LevelManager::levelId, 42);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

TEST_F(LevelManagerTest, InitializeAgainDoesNotReadAgain) {
    launch();
    frame();
    const std::size_t count = LevelManager::levels.size();
    const std::vector<int> firstAngles = LevelManager::levels.at(0).angles;
    // The stored 9 and the current 4 differ on purpose: a second read of the progress would turn
    // levelId from 4 into 9.
    LocalDBManager::lastLevel->store->levelId = 9;
    LevelManager::levelId = 4;

    LevelManager::Initialize();
    engine->loadScene(0);
    frame();
    frame();

    EXPECT_EQ(LevelManager::levelId, 4);
    EXPECT_EQ(LevelManager::levels.size(), count);
    EXPECT_EQ(LevelManager::levels.at(0).angles, firstAngles);
}

TEST_F(LevelManagerTest, StoredLevelOutsideTheCatalogueIsClampedIntoIt) {
    launch();
    frame();
    const int count = shippedLevelCount();
    struct Case {
        int stored;
        int playing;
    };
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {count - 1, count - 1},  // the last level: kept, no error
        {count, count - 1},     {count + 500, count - 1}, {-1, 0}, {-2147483647 - 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        relaunchAtStoredLevel(c.stored);
        // Cleared after the relaunch and before the frame, so the count below covers the scene
        // start alone.
        log.clear();
        frame();
        EXPECT_EQ(LevelManager::levelId, c.playing);
        const bool clamped = c.stored != c.playing;
        EXPECT_EQ(log.count(engine::LogLevel::Error), clamped ? 1 : 0);
        if (clamped) {
            EXPECT_TRUE(log.contains("stored level " + std::to_string(c.stored)));
            // The message counts levels from 1 while the keys count from 0: stored -1 plays key 0
            // and is logged as "playing level 1".
            EXPECT_TRUE(log.contains("playing level " + std::to_string(c.playing + 1)));
        }
        // The tower is the level being played.
        const StairCreator* sc = engine->mainCamera()->getComponent<StairCreator>();
        EXPECT_EQ(sc->maxcount, LevelManager::levels.at(c.playing).count);
    }
}

}  // namespace
