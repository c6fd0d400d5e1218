#pragma once

#include <map>
#include <vector>

#include "levels/GameType.h"
#include "levels/Level.h"
#include "platform/core/Component.h"

namespace engine {
class Resources;
}

// The level catalogue: every level of levelled play, read once per process from the text
// resource "levels", with the current game type and level key. All state is class-wide; an
// instance on a scene object does nothing.
class LevelManager : public engine::Component {
public:
    static std::map<int, Level> levels;
    static int type;
    static int levelId;
    static bool initialized;

    // Reads the catalogue on first use; later calls do nothing.
    static void Initialize();
    // Adds the levels of the text to the catalogue and takes levelId from the stored record.
    static void Read();

    // Where Read finds the text resource; set at start-up.
    static const engine::Resources* resources;
    // Start-up parses the level text to check it before any scene loads; Read takes that
    // result instead of parsing the same text again.
    static void Preparsed(std::vector<Level> parsed);

    static void ResetForTests();
};
