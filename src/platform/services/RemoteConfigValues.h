#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/RemoteConfig.h"

namespace services {

// The three layers a remote configuration client keeps, every value as text the way the
// service sends it: registered defaults, the last fetched values and the active ones.
class RemoteConfigValues {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    void setDefaults(const std::vector<ConfigDefault>& defaults);
    void setFetched(Map values);
    bool hasFetched() const { return fetched_.has_value(); }
    // Fetched → active; false when nothing was waiting.
    bool activate();
    void setActive(Map values) { active_ = std::move(values); }
    const Map& active() const { return active_; }

    double getDouble(std::string_view key) const;
    std::string getString(std::string_view key) const;

    // The number a value's text holds: the whole text must be one; NaN otherwise.
    static double parseNumber(std::string_view text);
    // A default's text: the integer's digits, or the shortest form that reads back the same.
    static std::string numberText(const ConfigNumber& value);

private:
    const std::string* find(std::string_view key) const;

    Map defaults_;
    std::optional<Map> fetched_;
    Map active_;
};

}  // namespace services
