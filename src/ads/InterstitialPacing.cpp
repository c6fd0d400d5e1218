/*
 * Decides from local wall-clock time whether an interstitial may be offered. The stored time and
 * the engine clock give the elapsed seconds, the ad manager is asked only when they exceed the
 * interval, and the stored time moves only after a show.
 */
#include "ads/InterstitialPacing.h"

#include <chrono>
#include <string>

#include "ads/AdManager.h"
#include "ads/DateTimeText.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"

engine::LocalDateTime ReadInterLastTime(const services::SettingsStore& settings) {
    const std::string text = settings.getString(kInterLastTimeKey);
    return ParseDateTime(text).value_or(kEarliestDateTime);
}

void WriteInterLastTime(services::SettingsStore& settings, const engine::LocalDateTime& t) {
    settings.setString(kInterLastTimeKey, FormatDateTime(t));
}

double SecondsSinceInterLastTime(const services::SettingsStore& settings, engine::Clock::TimePoint now) {
    using namespace std::chrono;
    // The stored time has whole seconds only, so the fraction of now is added back: 12:00:10.75
    // against a stored 12:00:04 gives 6 + 0.75 = 6.75.
    const auto wholeSeconds = floor<seconds>(now);
    const double fraction = duration<double>(now - wholeSeconds).count();
    const engine::LocalDateTime local = engine::Clock::toLocal(wholeSeconds);
    return static_cast<double>(SecondsBetween(ReadInterLastTime(settings), local)) + fraction;
}

bool ShowInterIfDue(engine::Engine& engine, double intervalSeconds) {
    services::SettingsStore& settings = services::Locator::settings();
    const engine::Clock::TimePoint now = engine.clock().now();
    // Written as a negation so that a NaN interval counts as not due.
    if (!(SecondsSinceInterLastTime(settings, now) > intervalSeconds)) return false;
    AdManager* ads = AdManager::Find(engine);
    if (!ads) {
        engine::Log::error("no ad manager (tag \"AdManager\") to show an interstitial");
        return false;
    }
    if (!ads->ShowInter()) return false;
    // Stores the moment the decision was made, not the moment ShowInter returned.
    WriteInterLastTime(settings, engine::Clock::toLocal(now));
    return true;
}
