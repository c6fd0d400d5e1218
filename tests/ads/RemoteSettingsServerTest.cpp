// A launch against a remote settings server on 127.0.0.1, named in settings.json: the served
// values reach the registry, bad ones keep their defaults, and the activated values are the
// active ones at the next launch even when the server is gone.

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "data/LocalDBManager.h"
#include "platform/services/SettingsStore.h"
#include "support/GameFixture.h"

using namespace std::chrono_literals;

namespace {

class SettingsServer {
public:
    explicit SettingsServer(std::string body) : body_(std::move(body)) {
        server_.Get("/ringhop.json", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SettingsServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ringhop.json"; }

private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

class RemoteSettingsServerTest : public GameFixture {
protected:
    void pointAt(const std::string& url) {
        services::SettingsStore settings((dir / "config").string());
        settings.setString("remoteConfigUrl", url);
    }
    // Frames until the copy has logged its last line, for at most a few seconds of wall time.
    void launchAndWaitForTheCopy() {
        ASSERT_NO_FATAL_FAILURE(launch());
        const auto give = std::chrono::steady_clock::now() + 10s;
        while (!log.contains("secureCount: ") && std::chrono::steady_clock::now() < give) {
            frame();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(log.contains("secureCount: "));
    }
};

TEST_F(RemoteSettingsServerTest, TheServedValuesReachTheRegistryAndStayActiveForTheNextLaunch) {
    {
        SettingsServer server(R"({"interTimeLimit": 90.9, "ballSpeed": 13, "rotSpeed": 300.5, "enemySecond": 1.25,
                                  "enemyChance": 70.5, "secureCount": 3})");
        pointAt(server.url());
        ASSERT_NO_FATAL_FAILURE(launchAndWaitForTheCopy());
    }
    EXPECT_EQ(LocalDBManager::interTimeLimit, 90);
    EXPECT_EQ(LocalDBManager::ballSpeed, 13.0f);
    EXPECT_EQ(LocalDBManager::rotSpeed, 300.5f);
    EXPECT_EQ(LocalDBManager::enemySecond, 1.25f);
    EXPECT_EQ(LocalDBManager::enemyChance, 70);
    EXPECT_EQ(LocalDBManager::secureCount, 3);
    EXPECT_EQ(linesLogged("Fetch completed successfully!"), 1);
    EXPECT_EQ(linesLogged("interTimeLimit: 90.9"), 1);
    EXPECT_EQ(linesLogged("enemyChance: 70.5"), 1);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "remote-config.json"));

    // The server is gone: the fetch fails, and the values activated last time still apply.
    log.clear();
    quit();
    ASSERT_NO_FATAL_FAILURE(launchAndWaitForTheCopy());
    EXPECT_EQ(linesLogged("Fetch failed for unknown reason"), 1);
    EXPECT_EQ(LocalDBManager::interTimeLimit, 90);
    EXPECT_EQ(LocalDBManager::ballSpeed, 13.0f);
}

TEST_F(RemoteSettingsServerTest, ServedValuesThatAreNoUsableNumberKeepTheirDefaults) {
    SettingsServer server(R"({"interTimeLimit": 1e10, "ballSpeed": "fast", "rotSpeed": "inf",
                              "enemySecond": "nan", "enemyChance": -3000000000, "secureCount": 2})");
    pointAt(server.url());
    ASSERT_NO_FATAL_FAILURE(launchAndWaitForTheCopy());
    EXPECT_EQ(LocalDBManager::interTimeLimit, 60);
    EXPECT_EQ(LocalDBManager::ballSpeed, 13.5f);
    EXPECT_EQ(LocalDBManager::rotSpeed, 250.0f);
    EXPECT_EQ(LocalDBManager::enemySecond, 1.5f);
    EXPECT_EQ(LocalDBManager::enemyChance, 85);
    EXPECT_EQ(LocalDBManager::secureCount, 2);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 5);
    EXPECT_EQ(linesLogged("ballSpeed: fast"), 1);
}

// One number too large for a double, or outside its setting's safe range, costs only its own key.
TEST_F(RemoteSettingsServerTest, ADocumentWithOneBadNumberKeepsEveryOtherKey) {
    SettingsServer server(R"({"interTimeLimit": 120, "ballSpeed": 1e400, "rotSpeed": 320, "enemySecond": 2.5,
                              "enemyChance": 101, "secureCount": 8})");
    pointAt(server.url());
    ASSERT_NO_FATAL_FAILURE(launchAndWaitForTheCopy());
    EXPECT_EQ(linesLogged("Fetch completed successfully!"), 1);
    EXPECT_EQ(LocalDBManager::interTimeLimit, 120);
    EXPECT_EQ(LocalDBManager::ballSpeed, 13.5f);
    EXPECT_EQ(LocalDBManager::rotSpeed, 320.0f);
    EXPECT_EQ(LocalDBManager::enemySecond, 2.5f);
    EXPECT_EQ(LocalDBManager::enemyChance, 85);
    EXPECT_EQ(LocalDBManager::secureCount, 8);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 2);
    EXPECT_EQ(linesLogged("ballSpeed: 1e400"), 1);
    EXPECT_TRUE(log.contains("ballSpeed: the remote value '1e400' is not a number; the default 13.5 stays"));
    EXPECT_TRUE(
        log.contains("enemyChance: the remote value '101' is outside the safe range 50 to 95; the default 85 stays"));
}

TEST_F(RemoteSettingsServerTest, AnAddressInTheSettingsThatIsNoHttpAddressIsReportedAndNotFetched) {
    for (const char* bad :
         {"ftp://example.org/x.json", "file:///etc/passwd", "http://user:secret@example.org/", "not a url"}) {
        SCOPED_TRACE(bad);
        quit();
        log.clear();
        pointAt(bad);
        ASSERT_NO_FATAL_FAILURE(launchAndWaitForTheCopy());
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        EXPECT_EQ(LocalDBManager::ballSpeed, 13.5f);
        EXPECT_EQ(linesLogged("Fetch failed for unknown reason"), 1);
        // The address is reported without the credentials it held.
        for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("secret@"), std::string::npos) << line.text;
    }
}
