#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Clock.h"

// The game's one text form of a local date and time, whole seconds: "2024-05-01 14:03:07".
std::string FormatDateTime(const engine::LocalDateTime& t);

// Reads a date and time leniently: the form above, ISO 8601 ("2024-05-01T14:03:07", a fraction
// of a second is dropped, "Z" or an offset such as "+02:00" is turned into local time, a date
// alone is midnight) and the month/day/year form ("5/1/2024 2:03:07 PM", "05/01/2024 14:03").
// Surrounding blanks are ignored. Nothing for any other text or a date that does not exist.
[[nodiscard]] std::optional<engine::LocalDateTime> ParseDateTime(std::string_view text);

// Seconds from `from` to `to` on the calendar, negative when `to` comes first.
long long SecondsBetween(const engine::LocalDateTime& from, const engine::LocalDateTime& to);

// Midnight on January 1 of year 1: what an unreadable time stands for.
inline constexpr engine::LocalDateTime kEarliestDateTime{1, 1, 1, 0, 0, 0};
