#include "data/LocalDBManager.h"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/TextFormat.h"
#include "store/PayoutPending.h"

std::unique_ptr<LocalDatabase<CoinStore>> LocalDBManager::coinStore;
std::unique_ptr<LocalDatabase<LastLevel>> LocalDBManager::lastLevel;
std::unique_ptr<LocalDatabase<VSStat>> LocalDBManager::vsStat;
std::unique_ptr<LocalDatabase<Challenges>> LocalDBManager::challengesStore;
bool LocalDBManager::firstStart = true;
bool LocalDBManager::paused = true;
int LocalDBManager::interTimeLimit = 60;
float LocalDBManager::ballSpeed = 12.5f;
float LocalDBManager::rotSpeed = 250.0f;
float LocalDBManager::enemySecond = 1.0f;
int LocalDBManager::enemyChance = 85;
int LocalDBManager::secureCount = 5;
std::string LocalDBManager::rootPath;

const std::array<std::string, 50> LocalDBManager::ballnames = {
    "Bao",      "Mellissa",   "Cheyenne", "Adrianna", "Cortez",  "Randee",  "Laurene",  "Ngan",     "Allyson", "Rodolfo",
    "Patty",    "Iris",       "Yon",      "Ai",       "Antonetta", "Lavona", "Alanna",  "Cherie",   "Amira",   "Dan",
    "Kayla",    "Delphia",    "Bernita",  "Marquitta", "Marhta", "Denisha", "Tandy",    "Myriam",   "Rina",    "Mee",
    "Joaquina", "Concepcion", "Luigi",    "Sumiko",   "Ema",     "Andy",    "Ashly",    "Ellena",   "Loralee", "Elvina",
    "Everette", "Ethel",      "Regina",   "Candace",  "Milton",  "Morton",  "Evelyne",  "Genna",    "Phyllis", "Inez",
};

void LocalDBManager::onCreate() {
    engine().dontDestroyOnLoad(gameObject());
    // Each store is assigned before it opens, as every later reader expects.
    coinStore = std::make_unique<LocalDatabase<CoinStore>>();
    coinStore->Initialize(rootPath, "/ccs_test_v1.dat");
    lastLevel = std::make_unique<LocalDatabase<LastLevel>>();
    lastLevel->Initialize(rootPath, "/lls_test_v1.dat");
    vsStat = std::make_unique<LocalDatabase<VSStat>>();
    vsStat->Initialize(rootPath, "/vss_test_v1.dat");
    challengesStore = std::make_unique<LocalDatabase<Challenges>>();
    challengesStore->Initialize(rootPath, "/chlngs_test_v1.dat");
    // Coins a run earned and the last launch did not get into the wallet.
    PayoutPending::Open(rootPath);
}

void LocalDBManager::ResetForTests() {
    coinStore.reset();
    lastLevel.reset();
    vsStat.reset();
    challengesStore.reset();
    PayoutPending::ResetForTests();
    firstStart = true;
    paused = true;
    interTimeLimit = 60;
    ballSpeed = 12.5f;
    rotSpeed = 250.0f;
    enemySecond = 1.0f;
    enemyChance = 85;
    secureCount = 5;
}

namespace {

enum class TunableKind { None, Float, Integer };

TunableKind kindOf(std::string_view key) {
    if (key == "ballSpeed" || key == "rotSpeed" || key == "enemySecond") return TunableKind::Float;
    if (key == "interTimeLimit" || key == "enemyChance" || key == "secureCount") return TunableKind::Integer;
    return TunableKind::None;
}

// The number in text when it fits the tunable's field: finite, and for a whole-number field
// within int's range once truncated.
std::optional<double> fitting(std::string_view key, std::string_view text) {
    double v = 0.0;
    if (engine::parseDecimal(text, v) != std::errc() || !std::isfinite(v)) return std::nullopt;
    switch (kindOf(key)) {
        case TunableKind::Float:
            if (std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
            return v;
        case TunableKind::Integer:
            if (!(v > -2147483649.0 && v < 2147483648.0)) return std::nullopt;
            return v;
        case TunableKind::None: break;
    }
    return std::nullopt;
}

}  // namespace

bool LocalDBManager::TunableFits(std::string_view key, std::string_view text) { return fitting(key, text).has_value(); }

bool LocalDBManager::SetTunable(std::string_view key, std::string_view text) {
    const std::optional<double> v = fitting(key, text);
    if (!v) return false;
    if (key == "ballSpeed") ballSpeed = static_cast<float>(*v);
    else if (key == "rotSpeed") rotSpeed = static_cast<float>(*v);
    else if (key == "enemySecond") enemySecond = static_cast<float>(*v);
    else if (key == "interTimeLimit") interTimeLimit = static_cast<int>(*v);
    else if (key == "enemyChance") enemyChance = static_cast<int>(*v);
    else if (key == "secureCount") secureCount = static_cast<int>(*v);
    return true;
}
