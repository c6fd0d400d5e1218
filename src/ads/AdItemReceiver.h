#pragma once

#include <string>

// What the store grid (the object tagged "StoreGridManager") offers the ad manager: a catalogue
// entry bought by watching a rewarded ad. The store grid's component implements it, so the ad
// manager needs nothing else of the store screens.
class AdItemReceiver {
public:
    virtual void OwnItemWithAd(const std::string& name) = 0;

protected:
    ~AdItemReceiver() = default;
};
