#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "actors/AutoPlayer.h"
#include "actors/Stair.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/Tunables.h"
#include "levels/GameType.h"
#include "levels/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/core/TextFormat.h"
#include "support/SceneFixture.h"
#include "support/SmallDisk.h"

namespace {

// Plays frames of 1/60 s until the run ends or the game time runs out.
void playUntilEnd(engine::Engine& e, const StairCreator& s, double limit) {
    while (!s.finish && e.time() < limit) e.step(1.0f / 60.0f);
}

}  // namespace

class BotPlayTest : public SceneFixture {
protected:
    void startBot(int mode, std::uint64_t seed) {
        GameConfig c;
        c.autoplay = true;
        c.mode = mode;
        c.seed = seed;
        start(c);
    }
    AutoPlayer& bot() { return *engine->findByName("AutoPlayer")->getComponent<AutoPlayer>(); }
};

TEST_F(BotPlayTest, ClimbsTheFirstShippedLevelToTheFinalRiseAndASuccess) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        TearDown();
        SetUp();
        startBot(Levels, seed);
        StairCreator& s = sc();
        bool rose = false;
        while (!s.finish && engine->time() < 120.0) {
            engine->step(1.0f / 60.0f);
            rose |= ball().finalRise();
        }
        EXPECT_TRUE(rose) << seed;
        EXPECT_TRUE(s.finish) << seed;
        EXPECT_TRUE(s.successFinish) << seed;
        EXPECT_EQ(s.colCount, s.maxcount) << seed;  // every ring's stair, each counted once
        EXPECT_GT(s.currentCoin, 0) << seed;        // coins of the spiral caught on the way up
        EXPECT_GT(bot().presses(), 0);
        // The won level moves the player on to the next, and the save says so at once.
        EXPECT_EQ(LevelManager::levelId, 1);
        EXPECT_EQ(LocalDBManager::lastLevel->store->levelId, 1);
    }
}

TEST_F(BotPlayTest, WinsTheShippedLevelsWhoseFirstRingsStandAtAHalfTurn) {
    // The first ring at exactly 180 degrees asks for a half turn, which reads the same either way.
    for (int level : {77, 88, 90, 125}) {
        TearDown();
        SetUp();
        GameConfig c;
        c.autoplay = true;
        c.level = level;
        start(c);
        StairCreator& s = sc();
        playUntilEnd(*engine, s, 120.0);
        EXPECT_TRUE(s.successFinish) << level;
        EXPECT_EQ(s.colCount, s.maxcount) << level;
        EXPECT_EQ(LevelManager::levelId, level + 1);
    }
}

TEST_F(BotPlayTest, ClimbsThirtyLandingsInAnEndlessRun) {
    startBot(Endless, 7);
    StairCreator& s = sc();
    while (s.colCount < 30 && !s.finish && engine->time() < 120.0) engine->step(1.0f / 60.0f);
    EXPECT_GE(s.colCount, 30);
    EXPECT_FALSE(s.finish);
    EXPECT_EQ(s.score, 10 * s.colCount);
    EXPECT_EQ(s.stairs.size(), 16u);  // trimmed below, grown above
}

TEST_F(BotPlayTest, LandsOnTheVsChestForASuccess) {
    startBot(Multi, 5);
    StairCreator& s = sc();
    playUntilEnd(*engine, s, 150.0);
    EXPECT_TRUE(s.finish);
    EXPECT_TRUE(s.successFinish);
    EXPECT_EQ(s.colCount, s.maxcount + 1);  // the chest's platform is the landing past the top
    EXPECT_TRUE(s.chest->find("stair")->getComponent<Stair>()->finished);
}

// The launch's remote settings copy the default ball speed of 13.5 once the first scene has
// started; from the next scene on the ball bounces higher. The bot still wins level 1 and VS
// play there, and in VS as in the first scene (seed 7's tower asks for a half turn at once).
TEST_F(BotPlayTest, WinsLevelOneAndVsPlayAtBothLaunchSpeeds) {
    struct Case {
        int mode;
        std::uint64_t seed;
        bool reload;  // play the scene after the remote settings' copy
    };
    const Case cases[] = {{Levels, 1, true}, {Levels, 2, true}, {Multi, 5, true}, {Multi, 7, true}, {Multi, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " seed " + std::to_string(c.seed) + (c.reload ? " reloaded" : ""));
        TearDown();
        SetUp();
        startBot(c.mode, c.seed);
        if (c.reload) {
            frames(3);
            ASSERT_EQ(LocalDBManager::ballSpeed, 13.5f);
            // As a mode choice reloads: the menu shows again and the bot presses its start.
            LocalDBManager::firstStart = true;
            engine->loadScene(0);
        }
        frames(c.reload ? 2 : 1);  // the load comes at the end of a frame; the ball starts on the next
        EXPECT_EQ(ball().ballSpeed, c.reload ? 13.5f : 12.5f);
        StairCreator& s = sc();
        playUntilEnd(*engine, s, engine->time() + 150.0);
        EXPECT_TRUE(s.finish);
        EXPECT_TRUE(s.successFinish);
        EXPECT_EQ(s.colCount, c.mode == Multi ? s.maxcount + 1 : s.maxcount);
    }
}

TEST(GameBinary, AHeadlessBotRunOfTheFirstLevelEndsInSuccess) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("ringhop-binary-run-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(RINGHOP_BIN_DIR) +
                            "/ringhop --headless --autoplay --seed 1 --seconds 120 --summary --quiet" + " --data-dir " +
                            dir + "/data --config-dir " + dir + "/config";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    const std::string last = out.substr(out.rfind('{'));
    const auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["mode"], "levels");
    EXPECT_EQ(j["level"], 0);
    EXPECT_EQ(j["ended"], "success");
    EXPECT_GT(j["colCount"].get<int>(), 0);
    EXPECT_EQ(j["score"].get<int>(), 10 * j["colCount"].get<int>());
    EXPECT_LT(j["seconds"].get<double>(), 120.0);
    for (const char* key : {"frames", "currentCoin", "seconds"}) EXPECT_TRUE(j.contains(key)) << key;
    std::filesystem::remove_all(dir);
}

TEST(GameBinary, BadFlagsAndBadFilesGetAClearMessage) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("ringhop-binary-flags-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream bad(dir + "/levels.txt");
        bad << "10,20,30\n40,x5,60\n";
    }
    {
        // The shipped text as an editor that puts a byte order mark in front saves it.
        std::ifstream shipped(Game::shippedLevelFile());
        std::ofstream bom(dir + "/bom.txt");
        bom << "\xEF\xBB\xBF" << shipped.rdbuf();
    }
    std::filesystem::create_directories(dir + "/ro");
    std::ofstream(dir + "/notadir") << "file";
    struct Case {
        std::string args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"--frames ten", 2, "--frames: 'ten' is not a whole number"},
        {"--bogus", 2, "unknown option '--bogus'"},
        {"--mode race", 2, "--mode: 'race'"},
        {"--seconds", 2, "--seconds needs a value"},
        {"--window 12", 2, "--window: '12'"},
        {"--runs 0", 2, "--runs: '0' is not a whole number of runs"},
        {"--runs two", 2, "--runs: 'two'"},
        {"--headless --frames 1 --level-file " + dir + "/levels.txt", 1,
         dir + "/levels.txt:2: field 2: 'x5' is not an integer"},
        {"--headless --frames 1 --level-file " + dir + "/missing.txt", 1, "cannot read the level text"},
        {"--headless --frames 1 --level-file " + dir + "/ro", 1, "cannot read the level text: it is a folder"},
        {"--headless --frames 1 --data-dir " + dir + "/data --level-file " + dir + "/bom.txt", 0, ""},
        {"--headless --frames 1 --data-dir " + dir + "/notadir/data", 1, "notadir"},
        {"--headless --frames 1 --level 500", 1, "--level 500"},
        {"--bot human", 2, "--bot chooses the bot of --autoplay; add --autoplay"},
        {"--autoplay --bot robot", 2, "--bot: 'robot' is not perfect or human"},
        {"--set ballSpeed", 2, "--set: 'ballSpeed' is not KEY=VALUE"},
        {"--set speed=13", 2, "there is no tunable named 'speed'"},
        {"--set ballSpeed=13.51", 2, "--set: 'ballSpeed=13.51': is outside the safe range 12.5 to 13.5"},
        {"--set ballSpeed=fast", 2, "--set: 'ballSpeed=fast': is not a number"},
        {"--headless --frames 1 --autoplay --bot human --set ballSpeed=13.5 --set secureCount=1 --data-dir " + dir +
             "/data",
         0, ""},
        {"--ads sometimes", 2, "--ads: 'sometimes' is not one of fill, nofill, skip"},
        {"--ads", 2, "--ads needs a value"},
        {"--remote-config file:///etc/passwd", 2,
         "--remote-config: 'file:///etc/passwd' is not an http or https address"},
        {"--remote-config http://user:secret@example.org/", 2, "(credentials left out)@example.org"},
        {"--remote-config", 2, "--remote-config needs a value"},
        {"--headless --frames 1 --ads skip --remote-config http://127.0.0.1:1/ringhop.json --data-dir " + dir + "/data",
         0, ""},
        {"--analytics-collector ftp://127.0.0.1/", 2,
         "--analytics-collector: 'ftp://127.0.0.1/' is not an http or https address"},
        {"--analytics-collector https://user:secret@example.org/", 2, "(credentials left out)@example.org"},
        {"--analytics-collector", 2, "--analytics-collector needs a value"},
        {"--headless --frames 1 --analytics-collector http://127.0.0.1:1/?query=INSERT --data-dir " + dir + "/data", 0,
         ""},
    };
    for (const Case& c : cases) {
        const std::string cmd =
            std::string(RINGHOP_BIN_DIR) + "/ringhop --quiet --config-dir " + dir + "/config " + c.args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
    std::filesystem::remove_all(dir);
}

TEST(GameBinary, TheConsoleShowsOneStartLineAndTheLogFileKeepsTheDiagnostics) {
    const std::string dir = std::filesystem::temp_directory_path() / "ringhop-binary-log";
    std::filesystem::remove_all(dir);
    const auto run = [&](const std::string& flags) {
        const std::string cmd = std::string(RINGHOP_BIN_DIR) + "/ringhop --headless --frames 5 --data-dir " + dir +
                                "/data --config-dir " + dir + "/config " + flags + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
        return out;
    };
    const std::string plain = run("");
    EXPECT_EQ(plain, "ringhop: saves and the log (ringhop.log) are in " + dir + "/data\n");
    std::ifstream file(dir + "/data/ringhop.log");
    const std::string log((std::istreambuf_iterator<char>(file)), {});
    // The lines the game's design quotes are all still there, word for word.
    for (const char* line : {"data written", "intertimelimit setted: 60", "ball speed setted: 12.5"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;

    EXPECT_EQ(run("--quiet"), "");
    const std::string verbose = run("--verbose");
    EXPECT_NE(verbose.find("ball speed setted: 12.5\n"), std::string::npos) << verbose;
    EXPECT_NE(verbose.find("ringhop: saves and the log"), std::string::npos) << verbose;
    EXPECT_TRUE(std::filesystem::exists(dir + "/data/ringhop.log.1"));
    std::filesystem::remove_all(dir);
}

// A live team may set the ball's launch speed anywhere in its safe range: the tower's heights
// follow it, and the perfect bot wins VS play at both ends. Just past either end the value is
// refused and the speed stays.
TEST_F(BotPlayTest, WinsVsPlayAtBothEndsOfTheAllowedBallSpeed) {
    const tunables::Tunable& speed = *tunables::find("ballSpeed");
    for (double end : {speed.min, speed.max}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("ballSpeed " + engine::shortestText(end) + " seed " + std::to_string(seed));
            TearDown();
            SetUp();
            startBot(Multi, seed);
            frames(3);  // past the remote settings' copy
            ASSERT_TRUE(LocalDBManager::applyTunable("ballSpeed", engine::shortestText(end)));
            for (double outside : {speed.min - 0.01, speed.max + 0.01})
                EXPECT_FALSE(LocalDBManager::applyTunable("ballSpeed", engine::shortestText(outside)));
            LocalDBManager::firstStart = true;
            engine->loadScene(0);
            frames(2);
            ASSERT_EQ(ball().ballSpeed, static_cast<float>(end));
            StairCreator& s = sc();
            playUntilEnd(*engine, s, engine->time() + 150.0);
            EXPECT_TRUE(s.successFinish);
            EXPECT_EQ(s.colCount, s.maxcount + 1);
        }
    }
}

namespace {

struct BinaryRun {
    int status = -1;
    std::string out, err;
};

// The game binary with `args`; stdout and stderr apart, given up on after a minute.
BinaryRun runGame(const std::string& args, const std::filesystem::path& scratch) {
    const std::string err = (scratch / "stderr").string();
    const std::string cmd =
        "timeout 60 " + std::string(RINGHOP_BIN_DIR) + "/ringhop " + args + " 2>" + err + " </dev/null";
    BinaryRun r;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    r.status = WEXITSTATUS(pclose(p));
    std::ifstream in(err);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

std::string lastLineOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
}

}  // namespace

TEST(GameBinary, OnAnAlmostFullDiskTheLogGivesWayAndEverySaveLands) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringhop-binary-small-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        SmallDisk disk(dir / "disk", "2m");
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
        // Less room than twenty minutes of play would log.
        disk.fillLeaving(400u << 10);
        const std::filesystem::path data = disk.path() / "data";
        const BinaryRun r =
            runGame("--headless --autoplay --seed 1 --seconds 1200 --runs 1000 --summary --quiet --data-dir " +
                        data.string() + " --config-dir " + (dir / "config").string(),
                    dir);
        EXPECT_EQ(r.status, 0) << r.err;
        // The journal may say it gave way too; no save failed.
        EXPECT_EQ(r.err.find("could not write"), std::string::npos) << r.err;
        ASSERT_NE(r.out.rfind('{'), std::string::npos) << r.out;
        const auto summary = nlohmann::json::parse(r.out.substr(r.out.rfind('{')));
        ASSERT_GT(summary["wallet"].get<int>(), 1000);  // long enough for the log to have filled the disk
        // The disk holds what the game ended with.
        CoinStore coins;
        LastLevel last;
        std::string why;
        ASSERT_EQ(recordfile::readRecord((data / "ccs_test_v1.dat").string(), coins, why), safefile::ReadStatus::Read)
            << why;
        ASSERT_EQ(recordfile::readRecord((data / "lls_test_v1.dat").string(), last, why), safefile::ReadStatus::Read)
            << why;
        EXPECT_EQ(coins.coin, summary["wallet"].get<int>());
        EXPECT_EQ(last.levelId, summary["levelId"].get<int>());
        EXPECT_NE(lastLineOf(data / "ringhop.log")
                      .find("is free on the disk; later lines are left out so that the saves have room"),
                  std::string::npos)
            << lastLineOf(data / "ringhop.log");
        EXPECT_GE(disk.freeBytes() + 8192, engine::Log::kDiskReserve);
    }
    std::filesystem::remove_all(dir);
}

TEST(GameBinary, SavesThatAFullDiskRefusedAreNamedAtExitWithAFailingCode) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringhop-binary-full-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        SmallDisk disk(dir / "disk", "1m");
        if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
        std::filesystem::create_directories(disk.path() / "data");
        disk.fillLeaving(0);
        const BinaryRun r = runGame("--headless --autoplay --seed 1 --seconds 60 --quiet --data-dir " +
                                        (disk.path() / "data").string() + " --config-dir " + (dir / "config").string(),
                                    dir);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("ringhop: progress was not saved at exit: could not write " +
                             (disk.path() / "data").string() + "/ccs_test_v1.dat.new: No space left on device"),
                  std::string::npos)
            << r.err;
    }
    std::filesystem::remove_all(dir);
}

// The window and HTTP live in libraries of the game's own beside the binary, opened only when
// needed: a copy of the game without them still plays headless and loads no display or TLS
// library, and a window or an https address says which library is missing.
TEST(GameBinary, AHeadlessRunNeedsNeitherTheWindowsNorTheNetworksLibrary) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("ringhop-bare-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share");
    fs::copy_file(fs::path(RINGHOP_BIN_DIR) / "ringhop", root / "bin" / "ringhop");
    fs::create_directory_symlink(fs::canonical(fs::path(RINGHOP_BIN_DIR) / ".." / "share" / "ringhop"),
                                 root / "share" / "ringhop");
    // The console's output and the exit code of a run, with the loader naming each library it starts.
    const auto run = [&](const std::string& data, const std::string& flags, int& code) {
        const std::string cmd = "LD_DEBUG=libs " + (root / "bin" / "ringhop").string() + " --quiet --data-dir " +
                                (root / data).string() + " --config-dir " + (root / data / "config").string() + " " +
                                flags + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        std::string out;
        char buf[1024];
        while (fgets(buf, sizeof buf, p)) out += buf;
        code = WEXITSTATUS(pclose(p));
        return out;
    };
    const auto started = [](const std::string& out, const std::string& library) {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.find("calling init:") != std::string::npos && line.find(library) != std::string::npos) return true;
        return false;
    };
    int code = -1;
    const std::string headless = run("headless", "--headless --autoplay --seed 1 --summary", code);
    EXPECT_EQ(code, 0) << headless;
    EXPECT_NE(headless.find("\"ended\":\"success\""), std::string::npos) << headless;
    EXPECT_TRUE(started(headless, "libBulletCollision")) << "the check sees the libraries the game does load";
    for (const char* library : {"libSDL2", "libepoxy", "libX11", "libssl", "libcpp-httplib", "libringhop"})
        EXPECT_FALSE(started(headless, library)) << library << " was loaded for a headless run";

    // An https address wants the TLS library, which isn't there: the remote settings say so.
    const std::string https =
        run("https", "--headless --frames 120 --verbose --remote-config https://127.0.0.1:1/r.json", code);
    EXPECT_EQ(code, 0) << https;
    EXPECT_NE(https.find("SecureTransportUnavailable"), std::string::npos) << https;

    // No window without its library, said before the game has started (nothing is saved).
    const std::string window = run("window", "--frames 1", code);
    EXPECT_EQ(code, 1) << window;
    EXPECT_NE(
        window.find("ringhop: no window: cannot load " + (root / "lib" / "ringhop").string() + "/libringhop-window.so"),
        std::string::npos)
        << window;
    EXPECT_NE(window.find("(--headless runs without one)"), std::string::npos) << window;
    EXPECT_FALSE(fs::exists(root / "window" / "ccs_test_v1.dat"));
    fs::remove_all(root);
}
