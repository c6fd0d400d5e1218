#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/nrbf/NrbfValue.h"

namespace nrbf {

struct JsonOptions {
    // The name of an enum value, when the caller knows the enum; otherwise the number is shown.
    std::function<std::optional<std::string>(std::string_view className, int32_t value)> enumName;
    int maxDepth = 64;
    // Values shown in all; past it the rest shows as null. A graph that shares objects, each
    // holding two references to the next, would otherwise show 2^n copies.
    long maxValues = 1'000'000;
    // Bytes of text the view may come to (about what its dump takes); past it the rest is left
    // out. A shared string of a kilobyte referred to a thousand times is a megabyte shown.
    size_t maxBytes = 16u << 20;
};

struct JsonView {
    nlohmann::ordered_json value;
    bool cut = false;  // a budget ran out and some values show as null
};

// A readable view of a decoded graph: objects as their members in order, List`1 as an array of
// its first _size items, Dictionary`2 as an object (keys as text), enums by name or number,
// arrays as (nested, for rectangular) arrays, Char and Decimal as text, DateTime and TimeSpan as
// ticks. A reference back into the path being shown and nesting past maxDepth show as null; once
// maxValues or maxBytes is spent, the value being shown is null and the rest is left out.
JsonView showJson(const Value& value, const JsonOptions& options = {});
nlohmann::ordered_json toJson(const Value& value, const JsonOptions& options = {});

}  // namespace nrbf
