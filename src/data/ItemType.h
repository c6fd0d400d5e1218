#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Store item category; a key in the active-item save file, so its values never change.
enum class ItemType : int32_t { BallSkin = 0, TrailSkin = 1 };

// "BallSkin", "TrailSkin"; empty for a value outside the enumeration.
std::string_view itemTypeName(ItemType type);
std::optional<ItemType> itemTypeFromValue(int32_t value);
