#pragma once

#include <string>

#include "data/ItemType.h"
#include "store/StoreLock.h"

// One catalogue item; owned and active are derived from the two store records.
class StoreItemObject {
public:
    ItemType itemType = ItemType::BallSkin;
    std::string name;
    std::string storeImagePath;
    int coinAmount = 0;
    StoreLock storeLock;
    bool owned = false;
    bool active = false;

    StoreItemObject(ItemType _itemType, std::string _name, std::string _storeImagePath, int _coinAmount,
                    StoreLock _storeLock);

    bool IsOwned() const { return owned; }
    void UpdateInfo();
};
