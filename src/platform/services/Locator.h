#pragma once

namespace services {

class Ads;
class Analytics;
class RemoteConfig;
class ReviewPrompt;
class SaveQueue;
class SaveTransfer;
class SettingsStore;

// Where the game finds the platform services. Each starts as an in-memory stand-in, so a test or
// tool that provides nothing still runs; the game provides the real ones at start-up and takes
// them back (provide(nullptr)) before they go.
//
// The stand-ins have no engine to hand results to: their ads never fill and their remote
// settings never answer, as on a device with no network.
class Locator {
public:
    static SettingsStore& settings();
    static void provide(SettingsStore* store);

    static Ads& ads();
    static void provide(Ads* ads);

    static RemoteConfig& remoteConfig();
    static void provide(RemoteConfig* remoteConfig);

    static Analytics& analytics();
    static void provide(Analytics* analytics);

    static ReviewPrompt& reviewPrompt();
    static void provide(ReviewPrompt* reviewPrompt);

    // Where saves go to be made durable; the stand-in writes on a thread of its own.
    static SaveQueue& saves();
    static void provideSaves(SaveQueue* queue);

    // Export and import of the saves as one file: null where the platform offers none, and no
    // stand-in, so that the game shows the controls only where they work.
    static SaveTransfer* saveTransfer();
    static void provide(SaveTransfer* transfer);

    // Back to fresh stand-ins (tests), once every save handed over is written.
    static void reset();
};

}  // namespace services
