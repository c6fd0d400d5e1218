/*
 * Fills the class-wide level map once and settles which level to play. Initialize calls Read only
 * while initialized is false; Read takes the levels left by Preparsed, or else parses the text
 * resource, then loads levelId from the stored record. The resources pointer, any preparsed levels
 * and the stored record must therefore be in place before the first Initialize.
 */
#include "levels/LevelManager.h"

#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "levels/LevelText.h"
#include "platform/core/Log.h"
#include "platform/core/Resources.h"

std::map<int, Level> LevelManager::levels;
int LevelManager::type = Levels;
int LevelManager::levelId = 0;
bool LevelManager::initialized = false;
const engine::Resources* LevelManager::resources = nullptr;

namespace {
std::vector<Level> preparsedLevels;
}  // namespace

void LevelManager::Preparsed(std::vector<Level> parsed) { preparsedLevels = std::move(parsed); }

void LevelManager::Initialize() {
    if (!initialized) Read();
}

void LevelManager::Read() {
    const std::string* text = resources ? resources->findText("levels") : nullptr;
    if (!text) {
        // Start-up checks the level text before any scene loads, so this is a wiring fault.
        engine::Log::error("the level text resource \"levels\" is not loaded");
    } else if (!preparsedLevels.empty()) {
        int key = 0;
        for (Level& level : preparsedLevels) levels[key++] = std::move(level);
        preparsedLevels.clear();
    } else {
        LevelText parsed = parseLevelText(*text, "levels");
        // An error is logged but does not stop the load: the levels before the faulty field still
        // go in.
        if (!parsed.ok()) engine::Log::error(parsed.error->describe());
        int key = 0;
        for (Level& level : parsed.levels) levels[key++] = std::move(level);
    }
    levelId = LocalDBManager::lastLevel->store->levelId;
    // A save from a build with more levels (or a hand-edited one) may point past the catalogue.
    const int count = static_cast<int>(levels.size());
    // With 95 levels a stored 200 becomes key 94 and a stored -3 becomes key 0. An empty catalogue
    // is skipped, as count - 1 would give -1.
    if (count > 0 && (levelId < 0 || levelId >= count)) {
        engine::Log::error("stored level " + std::to_string(levelId) + " is not in the catalogue of " +
                           std::to_string(count) + " levels; playing level " + std::to_string(levelId < 0 ? 1 : count));
        levelId = levelId < 0 ? 0 : count - 1;
    }
    initialized = true;
}

// Leaves resources as set, so a later Initialize can read the same text again.
void LevelManager::ResetForTests() {
    levels.clear();
    preparsedLevels.clear();
    type = Levels;
    levelId = 0;
    initialized = false;
}
