// The settings panel: each switch shows how it stands, takes effect at once, and is kept in
// settings.json for the next launch; analytics off means nothing is kept or sent.

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/services/Locator.h"
#include "platform/services/SaveQueue.h"
#include "ScreenFixture.h"

class SettingsTest : public ScreenFixture {
protected:
    // The file once the saves handed over so far are written.
    nlohmann::json settingsFile() {
        services::Locator::saves().flush();
        std::ifstream in(dir / "config" / "settings.json");
        return nlohmann::json::parse(in);
    }
};

TEST_F(SettingsTest, SoundAndMusicSwitchOffAtOnceAndStayOffAfterARelaunch) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(engine->audio().sound);
    EXPECT_TRUE(engine->audio().music);
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    EXPECT_TRUE(shows("SOUND: ON"));
    EXPECT_TRUE(shows("MUSIC: ON"));
    ASSERT_NO_FATAL_FAILURE(tap("SOUND: ON"));
    EXPECT_TRUE(shows("SOUND: OFF"));
    EXPECT_FALSE(engine->audio().sound);
    EXPECT_TRUE(engine->audio().music);
    ASSERT_NO_FATAL_FAILURE(tap("music"));
    EXPECT_FALSE(engine->audio().music);
    EXPECT_EQ(settingsFile()["sound"], 0);
    EXPECT_EQ(settingsFile()["music"], 0);

    relaunch();
    EXPECT_FALSE(engine->audio().sound) << "in effect from the first scene, before any panel opens";
    EXPECT_FALSE(engine->audio().music);
    frames(3);
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    EXPECT_TRUE(shows("SOUND: OFF"));
    EXPECT_TRUE(shows("MUSIC: OFF"));
    ASSERT_NO_FATAL_FAILURE(tap("sound"));
    EXPECT_TRUE(engine->audio().sound);
    EXPECT_EQ(settingsFile()["sound"], 1);
}

TEST_F(SettingsTest, AnalyticsOffKeepsNothingAndTheServicesStartUpDoesNotTurnItBackOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(analytics->collectionEnabled());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("ANALYTICS: ON"));
    EXPECT_FALSE(analytics->collectionEnabled());
    EXPECT_EQ(settingsFile()["analytics"], 0);

    log.clear();
    relaunch();
    frames(3);  // the remote services' start-up, which would switch collection on
    EXPECT_FALSE(analytics->collectionEnabled());
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    EXPECT_TRUE(analytics->events().empty());
    EXPECT_GT(analytics->droppedWhileOff(), 0);
    EXPECT_FALSE(log.contains("Enabling data collection."));
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));

    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    EXPECT_TRUE(shows("ANALYTICS: ON"));
    EXPECT_TRUE(analytics->collectionEnabled());
}

TEST_F(SettingsTest, AnalyticsBackOnStaysOffWhereTheServicesCouldNotStart) {
    script = [this] { remote->dependencies = services::DependencyStatus::NetworkUnavailable; };
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(analytics->collectionEnabled());
    ASSERT_NO_FATAL_FAILURE(tap("SETTINGS"));
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    ASSERT_NO_FATAL_FAILURE(tap("analytics"));
    EXPECT_TRUE(shows("ANALYTICS: ON"));
    EXPECT_FALSE(analytics->collectionEnabled());
}
