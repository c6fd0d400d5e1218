#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RemoteConfigValues.h"

namespace services {

// Reads a remote settings document: one JSON object of keys and values. Numbers keep the text
// they were written with (so 90.9 and 1e999 reach the reader as sent), texts are taken as they
// are, true and false as those words; null, objects and arrays say nothing about a setting and
// are passed over. Anything that is not a JSON object, or nests deeper than 16 levels, is
// refused with the reason in `error`.
[[nodiscard]] std::optional<RemoteConfigValues::Map> parseRemoteDocument(std::string_view text, std::string& error);

}  // namespace services
