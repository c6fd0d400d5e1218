#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RemoteConfigValues.h"

namespace services {

// Reads a remote settings document: one JSON object of keys and values. Numbers keep the text
// they were written with (so 90.9 and 1e999 reach the reader as sent), texts are taken as they
// are, true and false as those words; null, objects and arrays say nothing about a setting and
// are passed over; a number beyond a double's range is kept as its text too, so one bad value
// costs only its own key. Anything that is not a JSON object, nests deeper than 16 levels or
// holds more than 16 numbers beyond a double's range is refused with the reason in `error`.
[[nodiscard]] std::optional<RemoteConfigValues::Map> parseRemoteDocument(std::string_view text, std::string& error);

}  // namespace services
