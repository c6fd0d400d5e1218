/*
 * Keeps the catalogue in static state beside two stored records, one of owned names and one of the
 * active name per item type. Init opens the records first and then builds the items, whose flags
 * are copied from them. A grant or activation updates the record in memory, saves it, and then
 * refreshes the flags of the items concerned.
 */
#include "store/StoreResource.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LocalDatabase.h"

#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

std::unique_ptr<LocalDatabase<KVStore<std::string, bool>>> StoreResource::ownedStoreItems;
std::unique_ptr<LocalDatabase<KVStore<ItemType, std::string>>> StoreResource::activeTypes;
engine::Engine* StoreResource::gameEngine = nullptr;
bool StoreResource::init = false;
std::vector<StoreItemObject> StoreResource::storeItemObjects;
std::string StoreResource::lastRandomGrant;

namespace {

struct CatalogueRow {
    const char* name;
    const char* storeImagePath;
    int coinAmount;
    int lockLevel;
};

// Row order is the order callers see. InitActiveTypes repeats the name basicBall as the default
// skin, so renaming it here alone would leave that default matching no item.
constexpr CatalogueRow kCatalogue[] = {
    {"basicBall", "StoreImages/redBall", 0, 0},
    {"blackBall", "StoreImages/blackBall", 100, 2},
    {"goldBall", "StoreImages/goldBall", 350, 5},
    {"billiardBall", "StoreImages/billiardBall", 450, 9},
    {"smileBall", "StoreImages/smileBall", 500, 15},
    {"tennisBall", "StoreImages/tennisBall", 700, 20},
    {"baseballBall", "StoreImages/baseballBall", 750, 25},
    {"beachBall", "StoreImages/beachBall", 800, 30},
    {"basketballBall", "StoreImages/basketballBall", 900, 35},
};

}  // namespace

void StoreResource::Init() {
    if (init) return;
    engine::Log::info("initialized");
    // The order matters: InitActiveTypes may write to the owned record, and the item constructors
    // read both records.
    InitOwnedStoreItems();
    InitActiveTypes();
    InitStoreItemObjects();
    init = true;
}

void StoreResource::InitOwnedStoreItems() {
    ownedStoreItems = std::make_unique<LocalDatabase<KVStore<std::string, bool>>>();
    ownedStoreItems->Initialize(LocalDBManager::rootPath, "/osi_test_v1.dat");
}

void StoreResource::InitActiveTypes() {
    activeTypes = std::make_unique<LocalDatabase<KVStore<ItemType, std::string>>>();
    activeTypes->Initialize(LocalDBManager::rootPath, "/at_test_v1.dat");
    // With no active skin recorded, basicBall becomes both active and owned; an existing choice is
    // left alone.
    if (!activeTypes->store->IsExists(ItemType::BallSkin)) {
        // A failed save is reported by its store; the skin is in use from memory either way.
        activeTypes->store->Update(ItemType::BallSkin, "basicBall");
        activeTypes->SaveData();
        ownedStoreItems->store->Update("basicBall", true);
        ownedStoreItems->SaveData();
    }
}

void StoreResource::InitStoreItemObjects() {
    storeItemObjects.clear();
    storeItemObjects.reserve(std::size(kCatalogue));
    for (const CatalogueRow& row : kCatalogue)
        storeItemObjects.emplace_back(ItemType::BallSkin, row.name, row.storeImagePath, row.coinAmount,
                                      StoreLock(LockType::Level, row.lockLevel));
}

std::vector<StoreItemObject>& StoreResource::GetStoreItemObjects() {
    if (!init) Init();
    return storeItemObjects;
}

// The pointer leads into the vector's own storage, so it must not be kept across ResetForTests or
// a rebuild of the catalogue.
StoreItemObject* StoreResource::FindItem(const std::string& name) {
    for (StoreItemObject& item : storeItemObjects)
        if (item.name == name) return &item;
    return nullptr;
}

void StoreResource::OwnStoreItem(const std::string& name) {
    ownedStoreItems->store->Update(name, true);
    ownedStoreItems->SaveData();  // reported by the store; the item stays owned
    // A name outside the catalogue is still recorded as owned; there is just no item to refresh.
    if (StoreItemObject* item = FindItem(name)) item->UpdateInfo();
}

std::vector<std::string> StoreResource::GetSkinList() {
    std::vector<std::string> names;
    names.reserve(storeItemObjects.size());
    for (const StoreItemObject& item : storeItemObjects) names.push_back(item.name);
    return names;
}

void StoreResource::OwnRandomStoreItem() {
    std::vector<std::string> unowned;
    for (const StoreItemObject& item : storeItemObjects)
        if (!item.owned) unowned.push_back(item.name);
    // With everything owned, nothing is granted, lastRandomGrant keeps its value and the scene is
    // not reloaded.
    if (unowned.empty()) return;
    const int index = gameEngine->random().rangeInt(0, static_cast<int>(unowned.size()));
    OwnStoreItem(unowned[static_cast<std::size_t>(index)]);
    lastRandomGrant = unowned[static_cast<std::size_t>(index)];
    LevelManager::type = Levels;
    LocalDBManager::firstStart = true;
    gameEngine->loadScene(0);
}

void StoreResource::ActivateItem(ItemType itemType, const std::string& name) {
    activeTypes->store->Update(itemType, name);
    activeTypes->SaveData();  // reported by the store; the skin stays active
    // Refreshing the whole type, not just the named item, lets the previously active one drop its
    // flag.
    for (StoreItemObject& item : storeItemObjects)
        if (item.itemType == itemType) item.UpdateInfo();
}

// Clearing init makes the next Init or GetStoreItemObjects call reopen the records and rebuild the
// items; gameEngine is kept.
void StoreResource::ResetForTests() {
    lastRandomGrant.clear();
    ownedStoreItems.reset();
    activeTypes.reset();
    storeItemObjects.clear();
    init = false;
}
