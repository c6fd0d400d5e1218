// The remote settings chain on the ad manager: the dependency check, analytics collection, the
// six defaults, the fetch and the copy into the registry, with the conversions.

#include <chrono>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "actors/Ball.h"
#include "ads/DateTimeText.h"
#include "data/LocalDBManager.h"
#include "run/StairCreator.h"

using services::ScriptedRemoteConfig;
using Outcome = services::ScriptedRemoteConfig::FetchOutcome;

class RemoteSettingsTest : public ServicesFixture {
protected:
    using RemoteConfigValues = services::RemoteConfigValues;

    struct Tunables {
        int interTimeLimit;
        float ballSpeed;
        float rotSpeed;
        float enemySecond;
        int enemyChance;
        int secureCount;
        bool operator==(const Tunables&) const = default;
    };
    static Tunables registry() {
        return {LocalDBManager::interTimeLimit, LocalDBManager::ballSpeed,   LocalDBManager::rotSpeed,
                LocalDBManager::enemySecond,    LocalDBManager::enemyChance, LocalDBManager::secureCount};
    }
    // The lines the copy logs, in order.
    std::vector<std::string> copyLines() const {
        static const char* const keys[] = {
            "interTimeLimit: ", "ballSpeed: ", "rotSpeed: ", "enemyChance: ", "enemySecond: ", "secureCount: "};
        std::vector<std::string> out;
        for (const auto& line : log.lines())
            for (const char* k : keys)
                if (line.level == engine::LogLevel::Info && line.text.starts_with(k)) out.push_back(line.text);
        return out;
    }
    void serve(RemoteConfigValues::Map values) {
        script = [this, values] {
            remote->outcome = Outcome::Success;
            remote->served = values;
            remote->now = kLaunchTime;
        };
    }
};

TEST_F(RemoteSettingsTest, MissingDependenciesLeaveTheRegistrysOwnValuesForTheWholeLaunch) {
    script = [this] { remote->dependencies = services::DependencyStatus::SecureTransportUnavailable; };
    ASSERT_NO_FATAL_FAILURE(start());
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
    EXPECT_EQ(remote->lastCacheExpiry, std::chrono::seconds(0));
    // The defaults, registered in their order and with their types.
    ASSERT_EQ(remote->defaultsSet.size(), 6u);
    const char* order[] = {"interTimeLimit", "ballSpeed", "rotSpeed", "enemySecond", "enemyChance", "secureCount"};
    const bool integer[] = {true, false, false, false, true, true};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(remote->defaultsSet[i].key, order[i]);
        EXPECT_EQ(std::holds_alternative<std::int64_t>(remote->defaultsSet[i].value), integer[i]) << order[i];
    }
    for (const char* line : {"Enabling data collection.", "Fetching data...", "Fetch encountered an error.",
                             "Fetch failed for unknown reason"})
        EXPECT_EQ(linesLogged(line), 1) << line;
    EXPECT_EQ(copyLines(), (std::vector<std::string>{"interTimeLimit: 60", "ballSpeed: 13.5", "rotSpeed: 250",
                                                     "enemyChance: 85", "enemySecond: 1.5", "secureCount: 5"}));
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

TEST_F(RemoteSettingsTest, AServedDocumentsValuesAreActivatedAndConverted) {
    serve({{"interTimeLimit", "90.9"},
           {"ballSpeed", "13.25"},
           {"rotSpeed", "300"},
           {"enemySecond", "1.75"},
           {"enemyChance", "70.5"},
           {"secureCount", "7.99"}});
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(registry(), (Tunables{90, 13.25f, 300.0f, 1.75f, 70, 7}));
    EXPECT_EQ(linesLogged("Fetch completed successfully!"), 1);
    EXPECT_EQ(linesLogged("Remote data loaded and ready (last fetch time " +
                          FormatDateTime(engine::Clock::toLocal(kLaunchTime)) + ")."),
              1);
    EXPECT_EQ(copyLines(), (std::vector<std::string>{"interTimeLimit: 90.9", "ballSpeed: 13.25", "rotSpeed: 300",
                                                     "enemyChance: 70.5", "enemySecond: 1.75", "secureCount: 7.99"}));
}

// Each setting has a safe range (both ends taken, integers after truncation); a number outside
// it, or no number at all, keeps the default with an error line.
TEST_F(RemoteSettingsTest, ANumberThatDoesNotFitItsFieldKeepsTheDefaultWithAnErrorLine) {
    struct Case {
        const char* key;
        const char* served;
        double want;  // what the registry field ends with
        bool kept;    // refused: the default stays and an error line says so
    };
    const Case cases[] = {
        {"interTimeLimit", "30", 30, false},
        {"interTimeLimit", "29.99", 60, true},
        {"interTimeLimit", "3600.9", 3600, false},
        {"interTimeLimit", "3601", 60, true},
        {"interTimeLimit", "2147483648", 60, true},
        {"interTimeLimit", "-2147483649", 60, true},
        {"ballSpeed", "12.5", 12.5, false},
        {"ballSpeed", "12.49", 13.5, true},
        {"ballSpeed", "13.5", 13.5, false},
        {"ballSpeed", "13.51", 13.5, true},
        {"ballSpeed", "14.25", 13.5, true},
        {"ballSpeed", "1e39", 13.5, true},
        {"ballSpeed", "-1e39", 13.5, true},
        {"ballSpeed", "NaN", 13.5, true},
        {"rotSpeed", "180", 180, false},
        {"rotSpeed", "179.9", 250, true},
        {"rotSpeed", "500", 500, false},
        {"rotSpeed", "500.5", 250, true},
        {"rotSpeed", "fast", 250, true},
        {"enemySecond", "1.2", 1.2f, false},
        {"enemySecond", "1.19", 1.5, true},
        {"enemySecond", "10", 10, false},
        {"enemySecond", "10.01", 1.5, true},
        {"enemySecond", "infinity", 1.5, true},
        {"enemyChance", "50", 50, false},
        {"enemyChance", "49.9", 85, true},
        {"enemyChance", "95.9", 95, false},
        {"enemyChance", "96", 85, true},
        {"enemyChance", "1e300", 85, true},
        {"enemyChance", "nan", 85, true},
        {"secureCount", "1", 1, false},
        {"secureCount", "0.99", 5, true},
        {"secureCount", "20", 20, false},
        {"secureCount", "21", 5, true},
        {"secureCount", "-3.99", 5, true},
        {"secureCount", "inf", 5, true},
        {"secureCount", "-inf", 5, true},
        {"secureCount", "1e999", 5, true},
        {"secureCount", "five", 5, true},
        {"secureCount", "", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = '" + c.served + "'");
        quit();
        log.clear();
        serve({{c.key, c.served}});
        ASSERT_NO_FATAL_FAILURE(start());
        const Tunables r = registry();
        const std::string k = c.key;
        double got = r.enemySecond;
        if (k == "interTimeLimit") got = r.interTimeLimit;
        if (k == "enemyChance") got = r.enemyChance;
        if (k == "secureCount") got = r.secureCount;
        if (k == "ballSpeed") got = r.ballSpeed;
        if (k == "rotSpeed") got = r.rotSpeed;
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(log.count(engine::LogLevel::Error), c.kept ? 1 : 0);
        // The copy still logs its line for the key, with the text the service sent.
        EXPECT_EQ(linesLogged(k + ": " + c.served), 1);
        EXPECT_EQ(copyLines().size(), 6u);
    }
}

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
        script = [&] {
            remote->outcome = c.outcome;
            remote->throttledUntil = until;
        };
        ASSERT_NO_FATAL_FAILURE(start());
        for (const std::string& line : c.lines) EXPECT_EQ(linesLogged(line), 1) << line;
        EXPECT_EQ(linesLogged("Fetch failed for unknown reason"), 0);
        EXPECT_EQ(copyLines().size(), 6u);
        EXPECT_EQ(registry(), (Tunables{60, 13.5f, 250.0f, 1.5f, 85, 5}));
    }
}

TEST_F(RemoteSettingsTest, AValueCopiedAfterTheBallTookItsSpeedAppliesFromTheNextSceneStart) {
    serve({{"ballSpeed", "13"}});
    ASSERT_NO_FATAL_FAILURE(start());
    Ball* ball = engine->mainCamera()->getComponent<StairCreator>()->ball->getComponent<Ball>();
    EXPECT_EQ(ball->ballSpeed, 12.5f);  // taken at the first scene start, before the copy
    EXPECT_EQ(LocalDBManager::ballSpeed, 13.0f);
    engine->loadScene(0);
    frames(2);
    ball = engine->mainCamera()->getComponent<StairCreator>()->ball->getComponent<Ball>();
    EXPECT_EQ(ball->ballSpeed, 13.0f);
    EXPECT_EQ(remote->fetches, 1);  // once per launch
}
