#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/LocalDatabase.h"
#include "levels/LastLevel.h"
#include "levels/VSStat.h"
#include "platform/core/Component.h"

// The game data registry: the four record stores opened at start, the two menu flags, the
// gameplay tunables that remote settings may overwrite, and the opponent names. Everything is
// class-wide; the component on its persistent object only opens the stores.
class LocalDBManager : public engine::Component {
public:
    static std::unique_ptr<LocalDatabase<CoinStore>> coinStore;
    static std::unique_ptr<LocalDatabase<LastLevel>> lastLevel;
    static std::unique_ptr<LocalDatabase<VSStat>> vsStat;
    static std::unique_ptr<LocalDatabase<Challenges>> challengesStore;
    static bool firstStart;
    static bool paused;
    static int interTimeLimit;
    static float ballSpeed;
    static float rotSpeed;
    static float enemySecond;
    static int enemyChance;
    static int secureCount;
    static const std::array<std::string, 50> ballnames;

    void onCreate() override;
    bool ticks() const override { return false; }

    // The directory that holds the save files; set at start-up.
    static std::string rootPath;

    // Sets the tunable named key from a number's text; false, with nothing changed, for a key
    // that names no tunable or a text that is not a finite number.
    static bool SetTunable(std::string_view key, std::string_view text);
    // Whether SetTunable would take it.
    static bool TunableFits(std::string_view key, std::string_view text);

    static void ResetForTests();
};
