#pragma once

#include <vector>

#include "platform/services/HouseAds.h"

// What the desktop's house ads promote: the game's other modes and the store's skins.
std::vector<services::HousePromotion> HousePromotions();
