/*
 * Holds the game's class-wide state: four save stores, two flags, the tunables and the opponent
 * names. rootPath must be set before onCreate, which opens the stores under it; until then the
 * store pointers are null. applyTunable stores a value only after the tunable table's check has
 * accepted it, and ResetForTests puts stores, flags and tunables back to their start.
 */
#include "data/LocalDBManager.h"
#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"

#include "data/Tunables.h"
#include "platform/core/Engine.h"

// unique_ptr needs the complete types to destroy what it holds. The class header only declares
// them, so the record and database headers must stay included here.
std::unique_ptr<LocalDatabase<CoinStore>> LocalDBManager::coinStore;
std::unique_ptr<LocalDatabase<LastLevel>> LocalDBManager::lastLevel;
std::unique_ptr<LocalDatabase<VSStat>> LocalDBManager::vsStat;
std::unique_ptr<LocalDatabase<Challenges>> LocalDBManager::challengesStore;
bool LocalDBManager::firstStart = true;
bool LocalDBManager::paused = true;
// The tunables start where their table says (the table is constant, ready before these).
int LocalDBManager::interTimeLimit = static_cast<int>(tunables::launchValue("interTimeLimit"));
float LocalDBManager::ballSpeed = static_cast<float>(tunables::launchValue("ballSpeed"));
float LocalDBManager::rotSpeed = static_cast<float>(tunables::launchValue("rotSpeed"));
float LocalDBManager::enemySecond = static_cast<float>(tunables::launchValue("enemySecond"));
int LocalDBManager::enemyChance = static_cast<int>(tunables::launchValue("enemyChance"));
int LocalDBManager::secureCount = static_cast<int>(tunables::launchValue("secureCount"));
std::string LocalDBManager::rootPath;

// The size is part of the type: an extra name would not compile, while a missing one would leave
// an empty string at the end.
const std::array<std::string, 50> LocalDBManager::ballnames = {
    "Bao",     "Mellissa", "Cheyenne", "Adrianna", "Cortez",     "Randee",    "Laurene", "Ngan",    "Allyson",
    "Rodolfo", "Patty",    "Iris",     "Yon",      "Ai",         "Antonetta", "Lavona",  "Alanna",  "Cherie",
    "Amira",   "Dan",      "Kayla",    "Delphia",  "Bernita",    "Marquitta", "Marhta",  "Denisha", "Tandy",
    "Myriam",  "Rina",     "Mee",      "Joaquina", "Concepcion", "Luigi",     "Sumiko",  "Ema",     "Andy",
    "Ashly",   "Ellena",   "Loralee",  "Elvina",   "Everette",   "Ethel",     "Regina",  "Candace", "Milton",
    "Morton",  "Evelyne",  "Genna",    "Phyllis",  "Inez",
};

void LocalDBManager::onCreate() {
    engine().dontDestroyOnLoad(gameObject());
    // Each store is assigned before it opens, as every later reader expects.
    coinStore = std::make_unique<LocalDatabase<CoinStore>>();
    // The file name brings its own leading slash, so rootPath is given without a trailing one.
    coinStore->Initialize(rootPath, "/ccs_test_v1.dat");
    lastLevel = std::make_unique<LocalDatabase<LastLevel>>();
    lastLevel->Initialize(rootPath, "/lls_test_v1.dat");
    vsStat = std::make_unique<LocalDatabase<VSStat>>();
    vsStat->Initialize(rootPath, "/vss_test_v1.dat");
    challengesStore = std::make_unique<LocalDatabase<Challenges>>();
    challengesStore->Initialize(rootPath, "/chlngs_test_v1.dat");
}

bool LocalDBManager::applyTunable(std::string_view name, std::string_view text, std::string* error) {
    const tunables::Tunable* t = tunables::find(name);
    std::string why;
    if (!t) {
        why = "there is no tunable named '" + std::string(name) + "'";
    } else if (const std::optional<double> v = tunables::check(*t, text, why)) {
        tunables::store(*t, *v);
        return true;
    } else {
        // The check left its reason in why; the right side is built before the assignment, so that
        // reason ends the new message.
        why = std::string(name) + ": '" + std::string(text) + "' " + why;
    }
    if (error) *error = why;
    return false;
}

// rootPath is left alone, and the stores stay null until onCreate runs again.
void LocalDBManager::ResetForTests() {
    coinStore.reset();
    lastLevel.reset();
    vsStat.reset();
    challengesStore.reset();
    firstStart = true;
    paused = true;
    tunables::storeLaunchValues();
}
