#include "platform/services/Locator.h"

#include "platform/services/SettingsStore.h"

namespace services {
namespace {

SettingsStore*& settingsSlot() {
    static SettingsStore* slot = nullptr;
    return slot;
}

SettingsStore& memorySettings() {
    static SettingsStore store;
    return store;
}

}  // namespace

SettingsStore& Locator::settings() {
    SettingsStore* s = settingsSlot();
    return s ? *s : memorySettings();
}

void Locator::provide(SettingsStore* store) { settingsSlot() = store; }

void Locator::reset() {
    settingsSlot() = nullptr;
    memorySettings() = SettingsStore();
}

}  // namespace services
