#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ItemType.h"
#include "platform/core/Component.h"
#include "store/StoreItemObject.h"

namespace engine {
class Engine;
}
// The two records' stores: data/LocalDatabase.h and data/KVStore.h, where they are read.
template <class T>
class LocalDatabase;
template <class KEY, class VALUE>
struct KVStore;

// The store catalogue, with the records of owned items and of the active item per category.
class StoreResource : public engine::Component {
public:
    static std::unique_ptr<LocalDatabase<KVStore<std::string, bool>>> ownedStoreItems;
    static std::unique_ptr<LocalDatabase<KVStore<ItemType, std::string>>> activeTypes;

    static void Init();
    // The catalogue itself, in catalogue order (item names are unique).
    static std::vector<StoreItemObject>& GetStoreItemObjects();
    // The catalogue item of that name, or null.
    static StoreItemObject* FindItem(const std::string& name);
    static void OwnStoreItem(const std::string& name);
    static std::vector<std::string> GetSkinList();
    // Grants a random unowned item and reloads the game scene into the levelled menu.
    static void OwnRandomStoreItem();
    // The entry the latest random grant gave, until the menu has revealed it; empty otherwise.
    static std::string lastRandomGrant;
    static void ActivateItem(ItemType itemType, const std::string& name);

    // The engine whose scene the random grant reloads and whose generator it draws from.
    static engine::Engine* gameEngine;

    static void ResetForTests();

private:
    static bool init;
    static std::vector<StoreItemObject> storeItemObjects;

    static void InitOwnedStoreItems();
    static void InitActiveTypes();
    static void InitStoreItemObjects();
};
