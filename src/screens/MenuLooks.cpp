#include "screens/MenuLooks.h"

#include <cmath>
#include <numbers>

#include "store/StoreItem.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

void SlideHint::update(float dt) {
    t_ = std::fmod(t_ + dt, period);
    if (finger) finger->anchoredPosition.x = reach * std::sin(2.0f * std::numbers::pi_v<float> * t_ / period);
}

void ActiveSkinPreview::update(float) {
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) {
        if (!item.active) continue;
        if (picture) picture->sprite = item.storeImagePath;
        if (name) name->text = StoreItem::DisplayName(item.name);
        return;
    }
}
