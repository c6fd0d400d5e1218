/*
 * Maps each switch to an integer in the settings store, looked up again on every call, where any
 * stored value but 0 counts as on.
 */
#include "data/PlayerSwitches.h"

#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"

namespace playerswitches {

namespace {

bool stored(const char* key) { return services::Locator::settings().getInt(key, 1) != 0; }

}  // namespace

bool soundOn() { return stored(kSoundKey); }
bool musicOn() { return stored(kMusicKey); }
bool analyticsAllowed() { return stored(kAnalyticsKey); }
void set(const char* key, bool on) { services::Locator::settings().setInt(key, on ? 1 : 0); }

}  // namespace playerswitches
