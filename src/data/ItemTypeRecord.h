#pragma once

#include <optional>
#include <string_view>

#include "data/ItemType.h"
#include "data/RecordFormat.h"

// ItemType is stored as the game library's enum "ItemType".
namespace nrbf {
template <>
struct EnumType<ItemType> {
    static constexpr std::string_view className = "ItemType";
    static std::string_view library() { return kGameLibrary; }
    static std::optional<ItemType> fromValue(int32_t value) { return itemTypeFromValue(value); }
    static std::string_view name(ItemType type) { return itemTypeName(type); }
};
}  // namespace nrbf
