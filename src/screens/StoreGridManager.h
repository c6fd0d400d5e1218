#pragma once

#include <string>
#include <vector>

#include "ads/AdItemReceiver.h"
#include "data/ItemType.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Resources.h"

// One grid of store cells, for one item type: built from the catalogue at its scene start,
// two cells a row, under its content area. The grid tagged "StoreGridManager" also takes the
// items bought by watching a rewarded ad.
class StoreGridManager : public engine::Component, public AdItemReceiver {
public:
    const engine::Template* storeItemTemplate = nullptr;
    engine::ObjectRef context;
    ItemType itemType = ItemType::BallSkin;
    std::vector<engine::ObjectRef> items;

    // The grid's layout in canvas units.
    static constexpr float kRowHeight = 220.0f;  // per two catalogue entries, for the height
    static constexpr float kHeightPad = 230.0f;
    static constexpr float kWidthOffset = 0.0f;  // on the width of the view around the content
    static constexpr float kColumnSpacing = 460.0f;
    static constexpr float kRowSpacing = 210.0f;
    static constexpr float kFirstX = 30.0f;
    static constexpr float kFirstY = -30.0f;

    void onStart() override;

    void UpdateItems();
    void OwnItemWithAd(const std::string& name) override;

    // The content height for a catalogue of n entries (all item types).
    static float ContentHeight(int n) { return static_cast<float>(n / 2) * kRowHeight + kHeightPad; }
};
