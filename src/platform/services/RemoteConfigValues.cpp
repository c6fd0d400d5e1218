/*
 * Keeps configuration values as text in three maps and answers lookups from them. Fetched values
 * wait apart until activate() makes them the active set, so lookups do not change midway. A lookup
 * tries the active values, then the defaults, and numbers are parsed at each read.
 */
#include "platform/services/RemoteConfigValues.h"

#include <limits>

#include "platform/core/TextFormat.h"

namespace services {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::NetworkUnavailable:
            return "NetworkUnavailable";
        case DependencyStatus::SecureTransportUnavailable:
            return "SecureTransportUnavailable";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a number outside the enumerators, such as one cast from an int.
    return "UnavailableOther";
}

void RemoteConfigValues::setDefaults(const std::vector<ConfigDefault>& defaults) {
    defaults_.clear();
    // Replaces the earlier set; when a key is repeated, its last entry wins.
    for (const ConfigDefault& d : defaults) defaults_.insert_or_assign(d.key, numberText(d.value));
}

void RemoteConfigValues::setFetched(Map values) { fetched_ = std::move(values); }

bool RemoteConfigValues::activate() {
    if (!fetched_) return false;
    // The whole map is replaced, so a key absent from the new values falls back to its default.
    active_ = std::move(*fetched_);
    // A moved-from optional still counts as holding a value; without the reset a second call would
    // report success again.
    fetched_.reset();
    return true;
}

const std::string* RemoteConfigValues::find(std::string_view key) const {
    if (auto it = active_.find(key); it != active_.end()) return &it->second;
    if (auto it = defaults_.find(key); it != defaults_.end()) return &it->second;
    return nullptr;
}

double RemoteConfigValues::getDouble(std::string_view key) const {
    const std::string* text = find(key);
    return text ? parseNumber(*text) : std::numeric_limits<double>::quiet_NaN();
}

std::string RemoteConfigValues::getString(std::string_view key) const {
    const std::string* text = find(key);
    return text ? *text : std::string();
}

double RemoteConfigValues::parseNumber(std::string_view text) {
    double value = 0.0;
    // Text that is not wholly one number, or one beyond a double's range, is no number.
    if (engine::parseDecimal(text, value) != std::errc()) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

std::string RemoteConfigValues::numberText(const ConfigNumber& value) {
    // Integers skip the double form, which cannot hold every value above 2^53 exactly.
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    return engine::shortestText(std::get<double>(value));
}

}  // namespace services
