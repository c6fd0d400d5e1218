/*
 * Turns item types into names and stored numbers into item types; a number outside the
 * enumeration, such as 2, gives nothing instead of a cast.
 */
#include "data/ItemType.h"

std::string_view itemTypeName(ItemType type) {
    switch (type) {
        case ItemType::BallSkin:
            return "BallSkin";
        case ItemType::TrailSkin:
            return "TrailSkin";
    }
    return {};
}

std::optional<ItemType> itemTypeFromValue(int32_t value) {
    if (value == static_cast<int32_t>(ItemType::BallSkin)) return ItemType::BallSkin;
    if (value == static_cast<int32_t>(ItemType::TrailSkin)) return ItemType::TrailSkin;
    return std::nullopt;
}
