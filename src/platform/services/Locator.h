#pragma once

namespace services {

class SettingsStore;

// Where the game finds the platform services. Each starts as an in-memory stand-in, so a test or
// tool that provides nothing still runs; the game provides the real ones at start-up.
class Locator {
public:
    static SettingsStore& settings();
    static void provide(SettingsStore* store);

    // Back to the stand-ins (tests).
    static void reset();
};

}  // namespace services
