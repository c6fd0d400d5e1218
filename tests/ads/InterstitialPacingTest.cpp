/*
 * Checks how interstitials are spaced by a wall clock time kept as text in the settings. The first
 * scene start of a launch stores the current time, ShowInterIfDue measures from it, and a shown
 * interstitial stores the time anew. The tests move the engine's clock by hand, write the stored
 * text themselves and count what the scripted ads have shown.
 */
#include <chrono>
#include <optional>
#include <string>

#include "ServicesFixture.h"
#include "ads/DateTimeText.h"
#include "ads/InterstitialPacing.h"
#include "data/LocalDBManager.h"

using namespace std::chrono;
using engine::Clock;

class InterstitialPacingTest : public ServicesFixture {
protected:
    // Stored times are local, so expected texts take the same conversion and match in any time
    // zone.
    static std::string textAt(Clock::TimePoint t) { return FormatDateTime(Clock::toLocal(t)); }
    std::string stored() { return settings().getString(kInterLastTimeKey); }
};

TEST_F(InterstitialPacingTest, TheFirstSceneStartOfALaunchResetsTheClockAndLaterOnesDoNot) {
    settings().setString(kInterLastTimeKey, "2001-01-01 00:00:00");  // an earlier launch's
    ASSERT_NO_FATAL_FAILURE(start());
    // The first scene start uses this flag up, which is why the reload below leaves the stored
    // time alone.
    EXPECT_FALSE(adManager().firstEntryToday);
    EXPECT_EQ(stored(), textAt(kLaunchTime));
    EXPECT_EQ(linesLogged("lastInterTime: " + textAt(kLaunchTime)), 1);

    // Without this step a wrong second reset would store the same text and go unnoticed.
    engine->clock().advance(seconds(30));
    engine->loadScene(0);
    frames(2);
    EXPECT_EQ(stored(), textAt(kLaunchTime));
    // Each scene start logs the stored time, even when it does not reset it, so the same line now
    // appears twice.
    EXPECT_EQ(linesLogged("lastInterTime: " + textAt(kLaunchTime)), 2);

    // The next launch replaces what this one stored, so no interstitial comes in its first
    // interval either.
    quit();
    // launch() is used here instead of start(), so the clock can be moved before the frames below
    // run the first scene start.
    ASSERT_NO_FATAL_FAILURE(launch());
    engine->clock().set(kLaunchTime + hours(5));
    frames(3);
    EXPECT_EQ(stored(), textAt(kLaunchTime + hours(5)));
    engine->clock().advance(seconds(60));
    // Exactly 60 s have passed, and the rule asks for more than 60.
    EXPECT_FALSE(ShowInterIfDue(*engine, 60.0));
    EXPECT_EQ(ads->interstitialsShown, 0);
}

TEST_F(InterstitialPacingTest, AnInterstitialComesOnlyWhenMoreThanTheIntervalHasPassed) {
    struct Case {
        const char* what;
        std::optional<std::string> stored;  // nothing: the key is absent
        milliseconds sinceLaunch;           // now
        bool ready;
        bool shown;
    };
    const std::string atLaunch = textAt(kLaunchTime);
    const std::string inAnHour = textAt(kLaunchTime + hours(1));
    // L is the 60 s limit and E the time since the stored one. A stored time in the future makes E
    // negative, so nothing is due until the clock has passed it by more than L. An absent, empty
    // or unreadable time holds nothing back, and the ad is due at once. The one-millisecond cases
    // rely on kLaunchTime being a whole second, because the stored text drops fractions.
    const Case cases[] = {
        {"E = L", atLaunch, seconds(60), true, false},
        {"E just over L", atLaunch, seconds(60) + milliseconds(1), true, true},
        {"E well under L", atLaunch, seconds(1), true, false},
        {"due but not ready", atLaunch, seconds(61), false, false},
        {"stored time in the future", inAnHour, seconds(61), true, false},
        {"future time passed by exactly L", inAnHour, hours(1) + seconds(60), true, false},
        {"future time passed by just over L", inAnHour, hours(1) + seconds(60) + milliseconds(1), true, true},
        {"absent", std::nullopt, seconds(0), true, true},
        {"empty", std::string(), seconds(0), true, true},
        {"garbage", std::string("not a time"), seconds(0), true, true},
        {"a day that does not exist", std::string("2024-02-30 12:00:00"), seconds(0), true, true},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one launch, so each sets the key, the readiness and the clock itself,
        // and shown ads are counted as a difference.
        if (c.stored)
            settings().setString(kInterLastTimeKey, *c.stored);
        else
            settings().deleteKey(kInterLastTimeKey);
        const std::string before = settings().getString(kInterLastTimeKey);
        const int shownBefore = ads->interstitialsShown;
        ads->interstitialReady = c.ready;
        const Clock::TimePoint now = kLaunchTime + c.sinceLaunch;
        engine->clock().set(now);

        EXPECT_EQ(ShowInterIfDue(*engine, 60.0), c.shown);
        EXPECT_EQ(ads->interstitialsShown - shownBefore, c.shown ? 1 : 0);
        // Only a shown interstitial moves the clock, to now in whole seconds.
        EXPECT_EQ(stored(), c.shown ? textAt(now) : before);
        // A shown ad creates the key if it was absent; a refused one neither adds nor removes it.
        EXPECT_EQ(settings().hasKey(kInterLastTimeKey), c.shown || c.stored.has_value());
    }
}

TEST_F(InterstitialPacingTest, OtherWrittenFormsCountAsTheTimeTheyName) {
    ASSERT_NO_FATAL_FAILURE(start());
    const engine::LocalDateTime t = Clock::toLocal(kLaunchTime);
    char us[64];
    // On the 12-hour clock both hour 0 and hour 12 are written as 12, and only the marker tells
    // them apart; 13 becomes 1 PM.
    std::snprintf(us, sizeof us, "%d/%d/%04d %d:%02d:%02d %s", t.month, t.day, t.year,
                  t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute, t.second, t.hour < 12 ? "AM" : "PM");
    std::string iso = textAt(kLaunchTime);
    // The date fills the first ten characters, so index 10 is the space before the time.
    iso[10] = 'T';
    for (const std::string& form : {std::string(us), iso}) {
        SCOPED_TRACE(form);
        // Written afresh for each form, because the ad shown in the previous pass replaced the
        // text.
        settings().setString(kInterLastTimeKey, form);
        engine->clock().set(kLaunchTime + seconds(60));
        // A form that could not be read would make the ad due here already, so the refusal proves
        // that the text was understood.
        EXPECT_FALSE(ShowInterIfDue(*engine, 60.0));
        engine->clock().set(kLaunchTime + seconds(61));
        EXPECT_TRUE(ShowInterIfDue(*engine, 60.0));
    }
}

TEST_F(InterstitialPacingTest, APointWhoseAdWasNotReadyAsksAgainNextTime) {
    ASSERT_NO_FATAL_FAILURE(start());
    ads->interstitialReady = false;
    engine->clock().set(kLaunchTime + seconds(90));
    EXPECT_FALSE(ShowInterIfDue(*engine, LocalDBManager::interTimeLimit));
    // The refused attempt leaves the stored time alone, so the next one at 95 s is still measured
    // from the launch and needs no new wait.
    EXPECT_EQ(stored(), textAt(kLaunchTime));
    ads->interstitialReady = true;
    engine->clock().set(kLaunchTime + seconds(95));
    EXPECT_TRUE(ShowInterIfDue(*engine, LocalDBManager::interTimeLimit));
    EXPECT_EQ(stored(), textAt(kLaunchTime + seconds(95)));
    // The clock starts again from the shown one.
    engine->clock().set(kLaunchTime + seconds(155));
    // 155 - 95 = 60 s, which is not more than the limit. The test thus needs interTimeLimit to be
    // at least 60 and below 95.
    EXPECT_FALSE(ShowInterIfDue(*engine, LocalDBManager::interTimeLimit));
    EXPECT_EQ(ads->interstitialsShown, 1);
}
