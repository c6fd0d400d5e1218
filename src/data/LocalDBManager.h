#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

// The stores' records and their file wrapper: data/LocalDatabase.h and the record's header, for
// the code that reads or changes a store; what only reads a tunable or a flag needs neither.
template <class T>
class LocalDatabase;
struct Challenges;
struct CoinStore;
struct LastLevel;
struct VSStat;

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

    // Sets the tunable named `name` (a remote settings key, such as "ballSpeed") from the number
    // in `text`, by the rule the remote settings follow: a value that is not a number or lies
    // outside the tunable's safe range (tunables::all()) is refused, the tunable keeps what it
    // had and `error`, when given, says why. Returns whether the value was taken.
    static bool applyTunable(std::string_view name, std::string_view text, std::string* error = nullptr);

    void onCreate() override;
    bool ticks() const override { return false; }

    // The directory that holds the save files; set at start-up.
    static std::string rootPath;

    static void ResetForTests();
};
