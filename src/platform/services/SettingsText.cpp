// The settings file's text, apart from the store's files, so the parse can be tried on its own.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/services/FlatJson.h"
#include "platform/services/SettingsStore.h"

namespace services {

std::optional<SettingsStore::Values> SettingsStore::parse(std::string_view text, std::string& error, Unread* unread) {
    if (text.size() > kFlatJsonLimit) {
        error = "the document of " + std::to_string(text.size()) + " bytes is over the " +
                std::to_string(kFlatJsonLimit) + " bytes it may be";
        return std::nullopt;
    }
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "the top level is not an object";
        return std::nullopt;
    }
    Values values;
    for (const auto& [key, value] : doc.items()) {
        if (value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT32_MAX) &&
            value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX) {
            values.insert_or_assign(key, static_cast<int>(value.get<int64_t>()));
        } else if (value.is_string()) {
            values.insert_or_assign(key, value.get<std::string>());
        } else if (unread) {
            // One odd value costs that key, not the player's other settings.
            unread->emplace_back(key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }
    return values;
}

}  // namespace services
