/*
 * Spaces interstitials by the local time of the last one shown, kept as text in the settings
 * store. ShowInterIfDue compares that time with the engine clock and records a new one only after
 * a successful show.
 */
#include "services/InterstitialPacing.h"

#include <chrono>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"
#include "services/AdManager.h"
#include "services/DateTimeText.h"

engine::LocalDateTime ReadInterLastTime(const services::SettingsStore& settings) {
    const std::string text = settings.getString(kInterLastTimeKey);
    // Missing or unreadable text counts as the earliest date, which makes the wait look very long.
    return ParseDateTime(text).value_or(kEarliestDateTime);
}

void WriteInterLastTime(services::SettingsStore& settings, const engine::LocalDateTime& t) {
    settings.setString(kInterLastTimeKey, FormatDateTime(t));
}

double SecondsSinceInterLastTime(const services::SettingsStore& settings, engine::Clock::TimePoint now) {
    using namespace std::chrono;
    const auto wholeSeconds = floor<seconds>(now);
    // The date difference is in whole seconds, so the fraction is added back: 10 seconds and 0.25
    // give 10.25.
    const double fraction = duration<double>(now - wholeSeconds).count();
    const engine::LocalDateTime local = engine::Clock::toLocal(wholeSeconds);
    return static_cast<double>(SecondsBetween(ReadInterLastTime(settings), local)) + fraction;
}

bool ShowInterIfDue(engine::Engine& engine, double intervalSeconds) {
    services::SettingsStore& settings = services::Locator::settings();
    const engine::Clock::TimePoint now = engine.clock().now();
    // The comparison is strict: exactly intervalSeconds is not yet due.
    if (!(SecondsSinceInterLastTime(settings, now) > intervalSeconds)) return false;
    engine::GameObject* holder = engine.findWithTag("AdManager");
    AdManager* ads = holder ? holder->getComponent<AdManager>() : nullptr;
    if (!ads) {
        engine::Log::error("no ad manager (tag \"AdManager\") to show an interstitial");
        return false;
    }
    // A show that fails leaves the stored time alone, so the next call may try again at once.
    if (!ads->ShowInter()) return false;
    WriteInterLastTime(settings, engine::Clock::toLocal(now));
    return true;
}
