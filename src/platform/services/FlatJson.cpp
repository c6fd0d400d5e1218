/*
 * Turns JSON text into a list of typed key and value pairs, or into an error with no pairs at all.
 * Size is checked before parsing, then the top level, then each value.
 */
#include "platform/services/FlatJson.h"

#include <nlohmann/json.hpp>

namespace services {

FlatJson parseFlatJson(std::string_view text, size_t maxBytes) {
    FlatJson out;
    if (text.size() > maxBytes) {
        out.error = "the document of " + std::to_string(text.size()) + " bytes is over the " +
                    std::to_string(maxBytes) + " bytes it may be";
        return out;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        out.error = e.what();
        return out;
    }
    if (!doc.is_object()) {
        out.error = "the top level is not an object";
        return out;
    }
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_integer()) {
            // An unsigned value above INT64_MAX would turn negative as int64_t, so it becomes a
            // double: 9223372036854775808 is kept as 9.22e18, while 5 stays an integer.
            out.entries.emplace_back(key, value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX
                                              ? FlatValue(static_cast<double>(value.get<uint64_t>()))
                                              : FlatValue(value.get<int64_t>()));
        } else if (value.is_number_float()) {
            out.entries.emplace_back(key, value.get<double>());
        } else if (value.is_string()) {
            out.entries.emplace_back(key, value.get<std::string>());
        } else {
            // Pairs read before the bad one are discarded, so a refused document is never half
            // applied.
            out.entries.clear();
            out.error = "key '" + key + "' holds neither a number nor a text";
            return out;
        }
    }
    return out;
}

}  // namespace services
