#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace services {

// One value of a flat JSON object: a whole number, a number with a fraction, or a text.
using FlatValue = std::variant<int64_t, double, std::string>;

struct FlatJson {
    std::vector<std::pair<std::string, FlatValue>> entries;  // in the document's order
    std::string error;                                       // why the document was refused

    bool ok() const { return error.empty(); }
};

// Documents from outside (a settings file, a remote settings answer) are small; one larger than
// this is refused before it is parsed.
inline constexpr size_t kFlatJsonLimit = 64u << 10;

// Parses a JSON object whose values are all numbers or texts ({"ballSpeed": 12.5, "name": "x"}).
// Anything else (another top level, a nested value, true, null, bad JSON, more than maxBytes) is
// refused with a reason. A key given twice keeps its last value.
FlatJson parseFlatJson(std::string_view text, size_t maxBytes = kFlatJsonLimit);

}  // namespace services
