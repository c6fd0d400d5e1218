#pragma once

#include <string_view>

#include "platform/core/Clock.h"

namespace engine {
class Engine;
}
namespace services {
class SettingsStore;
}

// The interstitial pacing rule. The ad manager shows an interstitial whenever it is asked to;
// the places that offer one (retrying a level, the next level, the return to the menu) go
// through ShowInterIfDue with their own interval.
//
// The settings key "InterLastTime" holds the local date-time of the last interstitial, or of
// the launch's first game scene start, in the form of FormatDateTime (whole seconds); it is
// read leniently (see ParseDateTime), and text that does not read stands for long ago.

inline constexpr std::string_view kInterLastTimeKey = "InterLastTime";

// At a pacing point: E = now minus the stored time, in seconds. When E > interval (strictly),
// asks the ad manager (the object tagged "AdManager") for an interstitial; if one was shown,
// stores now. Otherwise nothing changes, so a point whose ad was not ready asks again next
// time. A stored time in the future gives a negative E: no interstitial until the clock has
// passed it by the interval. Returns whether an interstitial was shown; the caller goes on
// either way.
bool ShowInterIfDue(engine::Engine& engine, double intervalSeconds);

// The stored time, kEarliestDateTime when absent or unreadable.
engine::LocalDateTime ReadInterLastTime(const services::SettingsStore& settings);
void WriteInterLastTime(services::SettingsStore& settings, const engine::LocalDateTime& t);

// Seconds, with their fraction, from the stored time to now.
double SecondsSinceInterLastTime(const services::SettingsStore& settings, engine::Clock::TimePoint now);
