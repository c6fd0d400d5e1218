#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("ringhop-settings-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

}  // namespace

TEST(SettingsStore, AbsentKeysAndBothTypesSurviveAReopen) {
    TempDir dir;
    {
        services::SettingsStore s(dir.path.string());
        EXPECT_FALSE(s.hasKey("highScore"));
        EXPECT_EQ(s.getInt("highScore"), 0);
        EXPECT_EQ(s.getInt("highScore", 7), 7);
        EXPECT_EQ(s.getString("InterLastTime"), "");
        s.setInt("highScore", 300);
        s.setString("InterLastTime", "12/23/2026 11:56:41");
        s.setInt("tutorial", -1);
    }
    services::SettingsStore s(dir.path.string());
    EXPECT_EQ(s.getInt("highScore"), 300);
    EXPECT_EQ(s.getInt("tutorial"), -1);
    EXPECT_EQ(s.getString("InterLastTime"), "12/23/2026 11:56:41");
    // A key read as the other type gives the fallback, not a conversion.
    EXPECT_EQ(s.getInt("InterLastTime", 5), 5);
    EXPECT_EQ(s.getString("highScore", "none"), "none");
    s.deleteKey("highScore");
    EXPECT_FALSE(services::SettingsStore(dir.path.string()).hasKey("highScore"));
}

TEST(SettingsStore, DamagedFilesAreKeptAsideAndAFreshStoreIsUsed) {
    // A value of an odd type is no damage to the file (see below); these are no settings object.
    const char* damaged[] = {"{\"highScore\": 3", "[1, 2]", "\"text\"", "\x01\x02garbage"};
    for (const char* text : damaged) {
        TempDir dir;
        writeFile(dir.path / "settings.json", text);
        engine::LogCapture log;
        services::SettingsStore s(dir.path.string());
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1) << text;
        EXPECT_TRUE(log.contains("damaged")) << text;
        EXPECT_FALSE(s.hasKey("highScore"));
        int backups = 0;
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (entry.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) {
                ++backups;
                std::ifstream in(entry.path(), std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
            }
        EXPECT_EQ(backups, 1) << text;
        s.setInt("highScore", 1);
        EXPECT_EQ(services::SettingsStore(dir.path.string()).getInt("highScore"), 1);
    }
}

TEST(SettingsStore, ADamagedFileIsReplacedSoTheNextStartFindsNoDamage) {
    TempDir dir;
    writeFile(dir.path / "settings.json", std::string(15u << 20, '{'));  // 15 MB of damage
    for (int start = 0; start < 4; ++start) {
        engine::LogCapture log;
        services::SettingsStore s(dir.path.string());
        EXPECT_EQ(log.count(engine::LogLevel::Error), start == 0 ? 1 : 0) << "start " << start;
        s.setInt("tutorial", start);
    }
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        if (entry.path().filename().string().starts_with("settings.json.corrupt-")) ++copies;
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(services::SettingsStore(dir.path.string()).getInt("tutorial"), 3);
}

TEST(SettingsStore, AFileThatCannotBeReadIsLeftAloneAndNothingWaitsOnIt) {
    const struct {
        const char* name;
        bool fifo;
    } cases[] = {{"a FIFO", true}, {"a folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path / "settings.json";
        if (c.fifo) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        } else {
            fs::create_directories(file / "inside");
        }
        engine::LogCapture log;
        services::SettingsStore s(dir.path.string());
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        s.setInt("highScore", 5);  // kept in memory
        EXPECT_EQ(s.getInt("highScore"), 5);
        EXPECT_EQ(c.fifo, fs::is_fifo(file));
        EXPECT_EQ(!c.fifo, fs::is_directory(file));
    }
}

TEST(SettingsStore, AFolderThatTakesNoWritesIsReportedOnceThoughTheFileWasRead) {
    // A settings file that reads fine, in a folder where no fresh copy can be made even by root.
    TempDir dir;
    writeFile(dir.path / "settings.json", R"({"tutorial": 1})");
    fs::create_directories(dir.path / "settings.json.new" / "inside");
    engine::LogCapture log;
    services::SettingsStore s(dir.path.string());
    EXPECT_EQ(s.getInt("tutorial"), 1);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
    s.setInt("sound", 0);
    s.setInt("music", 0);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    EXPECT_TRUE(log.contains("cannot save settings: could not create " + (dir.path / "settings.json.new").string()));
    EXPECT_EQ(s.lastError().rfind("cannot save settings", 0), 0u);
    EXPECT_EQ(s.getInt("sound", 1), 0);  // kept in memory
}

TEST(SettingsStore, AKeyOfAnOddTypeReadsAsAbsentAndTheOtherSettingsStay) {
    struct Case {
        const char* odd;  // the value of InterLastTime
    };
    const Case cases[] = {{"null"}, {"{\"when\": 1}"}, {"[1, 2]"}, {"true"}, {"1.5"}, {"4294967296"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.odd);
        TempDir dir;
        writeFile(dir.path / "settings.json",
                  std::string(R"({"sound": 0, "analytics": 0, "InterLastTime": )") + c.odd + R"(, "tutorial": 1})");
        engine::LogCapture log;
        services::SettingsStore s(dir.path.string());
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
        EXPECT_TRUE(log.contains("'InterLastTime'")) << (log.lines().empty() ? "" : log.lines()[0].text);
        EXPECT_EQ(s.getInt("sound", 1), 0);  // the player's choices are still theirs
        EXPECT_EQ(s.getInt("analytics", 1), 0);
        EXPECT_EQ(s.getInt("tutorial"), 1);
        EXPECT_FALSE(s.hasKey("InterLastTime"));
        EXPECT_EQ(s.getString("InterLastTime", "long ago"), "long ago");
        for (const auto& entry : fs::directory_iterator(dir.path))
            EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
        // Another save writes the odd value back as it was; setting the key replaces it.
        s.setInt("music", 0);
        services::Locator::saves().flush();
        std::ifstream in(dir.path / "settings.json");
        const nlohmann::json kept = nlohmann::json::parse(in);
        EXPECT_EQ(kept["InterLastTime"], nlohmann::json::parse(c.odd));
        EXPECT_EQ(kept["music"], 0);
        s.setString("InterLastTime", "2024-05-01 14:03:07");
        EXPECT_EQ(services::SettingsStore(dir.path.string()).getString("InterLastTime"), "2024-05-01 14:03:07");
    }
}
