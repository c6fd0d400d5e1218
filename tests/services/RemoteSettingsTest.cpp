// The remote settings chain on the ad manager: the dependency check, analytics collection, the
// six defaults, the fetch and the copy into the registry, with the conversions.

#include <chrono>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "actors/Ball.h"
#include "data/LocalDBManager.h"
#include "run/StairCreator.h"
#include "services/DateTimeText.h"

using services::ScriptedRemoteConfig;
using Outcome = services::ScriptedRemoteConfig::FetchOutcome;

// Each test sets a script for the fake remote service before start(), then reads the registry, the
// log and the fake's own records. A test without a script gets the fetch that fails.
class RemoteSettingsTest : public ServicesFixture {
protected:
    using RemoteConfigValues = services::RemoteConfigValues;

    // A copy of the six registry fields, so that one comparison checks them together. Initialisers
    // follow this order: {60, 13.5, 250, 1.5, 85, 5} has the enemy's seconds before its chance.
    struct Tunables {
        int interTimeLimit;
        float ballSpeed;
        float rotSpeed;
        float enemySecond;
        int enemyChance;
        int secureCount;
        // Compares floats exactly, so the expected values are ones a float can hold, such as
        // 14.25.
        bool operator==(const Tunables&) const = default;
    };
    static Tunables registry() {
        return {LocalDBManager::interTimeLimit, LocalDBManager::ballSpeed,   LocalDBManager::rotSpeed,
                LocalDBManager::enemySecond,    LocalDBManager::enemyChance, LocalDBManager::secureCount};
    }
    // The lines the copy logs, in order.
    std::vector<std::string> copyLines() const {
        // A filter and not the expected order: the result keeps the order of the log, whatever the
        // order here.
        static const char* const keys[] = {"interTimeLimit: ", "ballSpeed: ",   "rotSpeed: ",
                                           "enemyChance: ",    "enemySecond: ", "secureCount: "};
        std::vector<std::string> out;
        for (const auto& line : log.lines())
            for (const char* k : keys)
                if (line.level == engine::LogLevel::Info && line.text.starts_with(k)) out.push_back(line.text);
        return out;
    }
    // Prepares a successful fetch. The values are captured by copy because the script runs later,
    // when the argument is gone. Keys left out of the map stay at their defaults.
    void serve(RemoteConfigValues::Map values) {
        script = [this, values] {
            remote->outcome = Outcome::Success;
            remote->served = values;
            remote->now = kLaunchTime;
        };
    }
};

// Stops the chain at its first link. The registry's own 12.5 and 1.0 tell this apart from the
// registered defaults, 13.5 and 1.5.
TEST_F(RemoteSettingsTest, MissingDependenciesLeaveTheRegistrysOwnValuesForTheWholeLaunch) {
    script = [this] { remote->dependencies = services::DependencyStatus::SecureTransportUnavailable; };
    ASSERT_NO_FATAL_FAILURE(start());
    // Gives a late copy ten more frames to show itself.
    frames(10);
    EXPECT_EQ(registry(), (Tunables{60, 12.5f, 250.0f, 1.0f, 85, 5}));
    EXPECT_EQ(adManager().dependencyStatus, services::DependencyStatus::SecureTransportUnavailable);
    EXPECT_TRUE(remote->defaultsSet.empty());
    EXPECT_EQ(remote->fetches, 0);
    EXPECT_FALSE(analytics->collectionEnabled());
    EXPECT_TRUE(copyLines().empty());
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("SecureTransportUnavailable"));
    EXPECT_EQ(linesLogged("Enabling data collection."), 0);
}

TEST_F(RemoteSettingsTest, WithNoNetworkTheRegisteredDefaultsReplaceTheRegistrysValues) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(registry(), (Tunables{60, 13.5f, 250.0f, 1.5f, 85, 5}));
    EXPECT_EQ(adManager().dependencyStatus, services::DependencyStatus::Available);
    EXPECT_TRUE(analytics->collectionEnabled());
    EXPECT_EQ(remote->fetches, 1);
    // Zero seconds asks for a fresh fetch however recent the last one was.
    EXPECT_EQ(remote->lastCacheExpiry, std::chrono::seconds(0));
    // The defaults, registered in their order and with their types.
    ASSERT_EQ(remote->defaultsSet.size(), 6u);
    const char* order[] = {"interTimeLimit", "ballSpeed", "rotSpeed", "enemySecond", "enemyChance", "secureCount"};
    // The type is checked apart from the value: rotSpeed is 250, a whole number, yet must not be
    // registered as an integer.
    const bool integer[] = {true, false, false, false, true, true};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(remote->defaultsSet[i].key, order[i]);
        EXPECT_EQ(std::holds_alternative<std::int64_t>(remote->defaultsSet[i].value), integer[i]) << order[i];
    }
    for (const char* line : {"Enabling data collection.", "Fetching data...", "Fetch encountered an error.",
                             "Fetch failed for unknown reason"})
        EXPECT_EQ(linesLogged(line), 1) << line;
    // The copy logs enemyChance before enemySecond, the reverse of the order in which the defaults
    // are registered.
    EXPECT_EQ(copyLines(), (std::vector<std::string>{"interTimeLimit: 60", "ballSpeed: 13.5", "rotSpeed: 250",
                                                     "enemyChance: 85", "enemySecond: 1.5", "secureCount: 5"}));
    // A failed fetch is an ordinary outcome here and must not be logged as an error.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

// Integer fields drop the fraction towards zero: 90.9 gives 90, and -3.99 gives -3, where rounding
// down would give -4.
TEST_F(RemoteSettingsTest, AServedDocumentsValuesAreActivatedAndConverted) {
    serve({{"interTimeLimit", "90.9"}, {"ballSpeed", "14.25"}, {"rotSpeed", "300"},
           {"enemySecond", "0.75"},    {"enemyChance", "70.5"},  {"secureCount", "-3.99"}});
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(registry(), (Tunables{90, 14.25f, 300.0f, 0.75f, 70, -3}));
    EXPECT_EQ(linesLogged("Fetch completed successfully!"), 1);
    EXPECT_EQ(linesLogged("Remote data loaded and ready (last fetch time " +
                          FormatDateTime(engine::Clock::toLocal(kLaunchTime)) + ")."),
              1);
    // The log carries the text as it was served, not the converted value: 90.9 here, 90 in the
    // registry.
    EXPECT_EQ(copyLines(), (std::vector<std::string>{"interTimeLimit: 90.9", "ballSpeed: 14.25", "rotSpeed: 300",
                                                     "enemyChance: 70.5", "enemySecond: 0.75", "secureCount: -3.99"}));
}

TEST_F(RemoteSettingsTest, ANumberThatDoesNotFitItsFieldKeepsTheDefaultWithAnErrorLine) {
    struct Case {
        const char* key;
        const char* served;
        // A double holds both the int limits and the float values exactly, so one column serves
        // for both kinds of field.
        double want;  // what the registry field ends with
    };
    // The fraction goes before the range is checked: 2147483647.9 becomes the largest int and is
    // kept, while 2147483648 is one too many and leaves 60. For floats 3.4e38 still fits and 1e39
    // does not.
    const Case cases[] = {
        {"interTimeLimit", "2147483647.9", 2147483647},
        {"interTimeLimit", "2147483648", 60},
        {"interTimeLimit", "-2147483648.9", -2147483648.0},
        {"interTimeLimit", "-2147483649", 60},
        {"enemyChance", "1e300", 85},
        {"enemyChance", "nan", 85},
        {"secureCount", "inf", 5},
        {"secureCount", "-inf", 5},
        {"secureCount", "1e999", 5},
        {"secureCount", "five", 5},
        {"secureCount", "", 5},
        {"ballSpeed", "1e39", 13.5},
        {"ballSpeed", "-1e39", 13.5},
        {"ballSpeed", "3.4e38", 3.4e38f},
        {"ballSpeed", "NaN", 13.5},
        {"rotSpeed", "fast", 250},
        {"enemySecond", "infinity", 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.served + "'");
        // Each row is a launch of its own, and the log is emptied so that the counts below cover
        // that launch alone.
        quit();
        log.clear();
        serve({{c.key, c.served}});
        ASSERT_NO_FATAL_FAILURE(start());
        const Tunables r = registry();
        const std::string k = c.key;
        // Starts from enemySecond, the one key without a line below; the others overwrite it.
        double got = r.enemySecond;
        if (k == "interTimeLimit") got = r.interTimeLimit;
        if (k == "enemyChance") got = r.enemyChance;
        if (k == "secureCount") got = r.secureCount;
        if (k == "ballSpeed") got = r.ballSpeed;
        if (k == "rotSpeed") got = r.rotSpeed;
        EXPECT_EQ(got, c.want);
        // Tells a refused value by the result being one of the defaults, and expects an error line
        // just then. A new row that serves a valid number equal to a default, such as 60, would
        // break this rule.
        const bool kept = c.want == 60 || c.want == 85 || c.want == 5 || c.want == 13.5 || c.want == 250 || c.want == 1.5;
        EXPECT_EQ(log.count(engine::LogLevel::Error), kept ? 1 : 0);
        // The copy still logs its line for the key, with the text the service sent.
        EXPECT_EQ(linesLogged(k + ": " + c.served), 1);
        // One refused value must not cut the copy short: the other five keys are still logged.
        EXPECT_EQ(copyLines().size(), 6u);
    }
}

// Whatever way the fetch ends, the copy runs on the registered defaults, so the registry ends up
// the same in each row.
TEST_F(RemoteSettingsTest, EachFetchEndIsReportedAndTheCopyStillRuns) {
    struct Case {
        Outcome outcome;
        std::vector<std::string> lines;
    };
    const engine::Clock::TimePoint until = kLaunchTime + std::chrono::minutes(10);
    const Case cases[] = {
        {Outcome::Throttled,
         {"Fetch encountered an error.", "Fetch throttled until " + FormatDateTime(engine::Clock::toLocal(until))}},
        {Outcome::Canceled, {"Fetch canceled."}},
        {Outcome::Pending, {"Fetch completed successfully!", "Latest Fetch call still pending."}},
    };
    for (const Case& c : cases) {
        quit();
        log.clear();
        // Captures by reference, so the row and the time must still be there when start() runs the
        // script.
        script = [&] {
            remote->outcome = c.outcome;
            remote->throttledUntil = until;
        };
        ASSERT_NO_FATAL_FAILURE(start());
        for (const std::string& line : c.lines) EXPECT_EQ(linesLogged(line), 1) << line;
        // That line belongs to a plain failure; a throttled fetch reports its end time instead.
        EXPECT_EQ(linesLogged("Fetch failed for unknown reason"), 0);
        EXPECT_EQ(copyLines().size(), 6u);
        EXPECT_EQ(registry(), (Tunables{60, 13.5f, 250.0f, 1.5f, 85, 5}));
    }
}

TEST_F(RemoteSettingsTest, AValueCopiedAfterTheBallTookItsSpeedAppliesFromTheNextSceneStart) {
    serve({{"ballSpeed", "14"}});
    ASSERT_NO_FATAL_FAILURE(start());
    Ball* ball = engine->mainCamera()->getComponent<StairCreator>()->ball->getComponent<Ball>();
    EXPECT_EQ(ball->ballSpeed, 12.5f);  // taken at the first scene start, before the copy
    EXPECT_EQ(LocalDBManager::ballSpeed, 14.0f);
    // The ball reads its speed at the start of a scene, so the scene is loaded again and given two
    // frames to come up.
    engine->loadScene(0);
    frames(2);
    // Looked up again, because the pointer from before belongs to the scene that was replaced.
    ball = engine->mainCamera()->getComponent<StairCreator>()->ball->getComponent<Ball>();
    EXPECT_EQ(ball->ballSpeed, 14.0f);
    EXPECT_EQ(remote->fetches, 1);  // once per launch
}
