// The settings file's text, apart from the store's files, so the parse can be tried on its own.
#include <cstdint>

#include "platform/services/FlatJson.h"
#include "platform/services/SettingsStore.h"

namespace services {

std::optional<SettingsStore::Values> SettingsStore::parse(std::string_view text, std::string& error) {
    const FlatJson doc = parseFlatJson(text);
    if (!doc.ok()) {
        error = doc.error;
        return std::nullopt;
    }
    Values values;
    for (const auto& [key, value] : doc.entries) {
        if (const int64_t* i = std::get_if<int64_t>(&value); i && *i >= INT32_MIN && *i <= INT32_MAX) {
            values.insert_or_assign(key, static_cast<int>(*i));
        } else if (const std::string* t = std::get_if<std::string>(&value)) {
            values.insert_or_assign(key, *t);
        } else {
            error = "key '" + key + "' holds neither an integer nor a text";
            return std::nullopt;
        }
    }
    return values;
}

}  // namespace services
