/*
 * Builds a catalogue item and copies its owned and active flags out of StoreResource's two
 * records, which must therefore exist before construction; later record changes show here only
 * after UpdateInfo runs again.
 */
#include "store/StoreItemObject.h"

#include "data/KVStore.h"
#include "data/LocalDatabase.h"
#include "store/StoreResource.h"

StoreItemObject::StoreItemObject(ItemType _itemType, std::string _name, std::string _storeImagePath, int _coinAmount,
                                 StoreLock _storeLock)
    : itemType(_itemType),
      name(std::move(_name)),
      storeImagePath(std::move(_storeImagePath)),
      coinAmount(_coinAmount),
      storeLock(_storeLock) {
    UpdateInfo();
}

void StoreItemObject::UpdateInfo() {
    const auto& ownedItems = *StoreResource::ownedStoreItems->store;
    // A name with no entry counts as not owned.
    owned = ownedItems.IsExists(name) ? ownedItems.Get(name) : false;
    const auto& activeItems = *StoreResource::activeTypes->store;
    active = activeItems.IsExists(ItemType::BallSkin) && activeItems.Get(ItemType::BallSkin) == name;
}
