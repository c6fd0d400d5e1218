// End to end: the game binary driven by UI scripts, as a player moves through its screens —
// a level started from the menu, a VS run after the draw, a skin bought, worn and seen on the
// ball in the next run, a challenge claimed on a prepared save, and sound switched off for good.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"

namespace fs = std::filesystem;

namespace {

// What one run of the game leaves to check. The code stays -1 until the process has been waited
// for. The summary stays null when the output holds no brace, and becomes a discarded value when
// the text after the last brace does not parse, so the tests look at the code before they index
// it.
struct Outcome {
    int code = -1;
    std::string output;  // stdout and stderr
    nlohmann::json summary;
};

class ScriptPlayTest : public ::testing::Test {
protected:
    // Root of everything one test writes: the scripts, the saves in data, the settings in config
    // and the screenshots.
    fs::path dir;

    void SetUp() override {
        // The process id and the test name keep tests that run side by side out of each other's
        // saves. An id can come round again, so leftovers under the same name are cleared first.
        dir = fs::temp_directory_path() / ("ringhop-script-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot turn into a
        // test failure.
        fs::remove_all(dir, ec);
    }

    // Saves as an earlier launch would have left them.
    void prepare(int levelId, int coins) {
        LocalDatabase<LastLevel> last;
        last.Initialize((dir / "data").string(), "/lls_test_v1.dat");
        // Levels count from zero here: 1 is the level the player sees as level 2.
        last.store->levelId = levelId;
        ASSERT_TRUE(last.SaveData());
        ASSERT_TRUE(last.Flush());  // on the disk before the game's own process reads it
        LocalDatabase<CoinStore> wallet;
        wallet.Initialize((dir / "data").string(), "/ccs_test_v1.dat");
        wallet.store->coin = coins;
        ASSERT_TRUE(wallet.SaveData());
        ASSERT_TRUE(wallet.Flush());
    }

    // Runs the game to its end on the given script and returns what it said. Calls within one test
    // share the data and config folders, so a second call acts as a relaunch on what the first one
    // saved.
    Outcome play(const std::string& name, const std::string& script, const std::string& flags = "--headless") {
        const fs::path file = dir / name;
        // The stream is a temporary, closed at the end of this statement, so the whole script is
        // on the disk before the game opens it.
        std::ofstream(file) << script;
        // A run without --headless opens its window on a virtual display.
        const std::string display =
            flags.find("--headless") == std::string::npos
                ? "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1080x1920x24' "
                : "";
        // The seed is fixed so that a run draws the same numbers each time. popen reads only
        // stdout, so 2>&1 is needed to bring the error messages into the output.
        const std::string cmd = display + std::string(RINGHOP_BIN_DIR) + "/ringhop " + flags +
                                " --seed 1 --quiet --summary --script " + file.string() + " --data-dir " +
                                (dir / "data").string() + " --config-dir " + (dir / "config").string() + " 2>&1";
        Outcome o;
        FILE* p = popen(cmd.c_str(), "r");
        // fgets hands a longer line over in pieces; appending them in order makes it whole again.
        char buf[512];
        while (fgets(buf, sizeof buf, p)) o.output += buf;
        // pclose waits for the process and returns its wait status, from which the exit code has
        // to be extracted. The pipe is read to its end first, since a game still writing would
        // block on a full pipe.
        o.code = WEXITSTATUS(pclose(p));
        // The summary is the last line, one flat object.
        if (const std::size_t brace = o.output.rfind('{'); brace != std::string::npos)
            o.summary = nlohmann::json::parse(o.output.substr(brace), nullptr, false);
        return o;
    }
};

}  // namespace

TEST_F(ScriptPlayTest, ALevelStartsFromTheMenu) {
    const Outcome o = play("level.txt",
                           "wait-for \"PLAY\"\n"
                           "expect \"Level 1\"\n"
                           "tap \"PLAY\"\n"
                           "expect-not \"PLAY\"\n"
                           "expect \"Drag to turn the tower\"\n"
                           "drag 300 700 0.4\n"
                           "wait 1\n"
                           "expect \"pause\"\n");
    // A script line that fails makes the game exit with 1, so this one check covers every
    // expectation in the script, and the printed output names the line.
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(o.summary["mode"], "levels");
    // The screen counts levels from 1 and the summary from 0, so "Level 1" is level 0 here.
    EXPECT_EQ(o.summary["level"], 0);
    EXPECT_GT(o.summary["seconds"].get<double>(), 1.0);
}

TEST_F(ScriptPlayTest, VsPlayStartsOnceTheDrawIsOver) {
    // PLAY is absent while the draw is on and comes back with READY TO GO!, which gets at most 4
    // seconds to show.
    const Outcome o = play("vs.txt",
                           "tap \"VS\"\n"
                           "expect \"VS Mode!\"\n"
                           "expect \"Choosing player...\"\n"
                           "expect-not \"PLAY\"\n"
                           "wait-for \"READY TO GO!\" 4\n"
                           "tap \"PLAY\"\n"
                           "expect-not \"READY TO GO!\"\n"
                           "wait 1\n");
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(o.summary["mode"], "vs");
}

TEST_F(ScriptPlayTest, ASkinBoughtWithCoinsAndActivatedIsOnTheBallInTheNextRun) {
    prepare(1, 150);  // level 2 unlocks the black ball, at 100 coins
    // The number shown falls from 150 to 50 at the purchase. The "use" label has to go once the
    // skin is worn, which tells buying and wearing apart.
    const Outcome o = play("skin.txt",
                           "tap \"STORE\"\n"
                           "expect \"150\"\n"
                           "tap \"buy blackBall\"\n"
                           "expect \"50\"\n"
                           "tap \"use blackBall\"\n"
                           "expect-not \"use blackBall\"\n"
                           "tap \"CLOSE\"\n"
                           "tap \"ENDLESS\"\n"
                           "expect-not \"PLAY\"\n"
                           "wait 0.5\n");
    ASSERT_EQ(o.code, 0) << o.output;
    EXPECT_EQ(o.summary["mode"], "endless");
    EXPECT_EQ(o.summary["skin"], "blackBall");
    EXPECT_EQ(o.summary["wallet"], 50);
}

TEST_F(ScriptPlayTest, AChallengeIsClaimedOnAPreparedSave) {
    prepare(5, 50);  // level 6 reached: the first challenge is open
    const Outcome o = play("claim.txt",
                           "tap \"CHALLENGES\"\n"
                           "expect-not \"CLAIMED\"\n"
                           "tap \"claim chl1\"\n"
                           "expect \"CLAIMED\"\n"
                           "tap \"CLOSE\"\n"
                           "expect \"300\"\n"
                           "quit\n");
    ASSERT_EQ(o.code, 0) << o.output;
    // The save held 50, so the claim paid 250.
    EXPECT_EQ(o.summary["wallet"], 300);
    // A second process on the same saves shows that the claim itself was stored, and not just the
    // coins it paid.
    const Outcome again = play("again.txt", "tap \"CHALLENGES\"\nexpect \"CLAIMED\"\n");
    EXPECT_EQ(again.code, 0) << again.output;
}

TEST_F(ScriptPlayTest, SoundSwitchedOffIsStillOffAfterARelaunch) {
    // The button's label carries the current state, so tapping "SOUND: ON" also checks that sound
    // starts switched on.
    const Outcome off = play("off.txt", "tap \"SETTINGS\"\ntap \"SOUND: ON\"\nexpect \"SOUND: OFF\"\nquit\n");
    ASSERT_EQ(off.code, 0) << off.output;
    // Music must still be on: the switch for one leaves the other alone.
    const Outcome later = play("later.txt", "tap \"SETTINGS\"\nexpect \"SOUND: OFF\"\nexpect \"MUSIC: ON\"\n");
    EXPECT_EQ(later.code, 0) << later.output;
    std::ifstream in(dir / "config" / "settings.json");
    // The setting is stored as a number; a JSON false would not compare equal to 0.
    EXPECT_EQ(nlohmann::json::parse(in)["sound"], 0);
}

TEST_F(ScriptPlayTest, AFailedExpectationNamesTheLineAndExitsOne) {
    const struct {
        std::string script;
        std::string flags;
        int code;
        std::string message;
    } cases[] = {
        {"wait 0.1\nexpect \"Level 9\"\n", "--headless", 1, "fail.txt:2: expected \"Level 9\" on screen; it shows "},
        {"wait-for \"READY TO GO!\" 1\n", "--headless", 1, "fail.txt:1: \"READY TO GO!\" did not show within 1 s"},
        {"tap \"STORE\"\n\ntap \"PLAY\"\n", "--headless", 1, "fail.txt:3: nothing on screen shows \"PLAY\""},
        {"screenshot menu.png\n", "--headless", 1, "fail.txt:1: screenshot needs a window; this run is --headless"},
        {"bounce\n", "--headless", 1, "fail.txt:1: unknown command 'bounce'"},
        {"wait-for \"PLAY\"\nback\n\nexpect \"PLAY\"\n", "--headless", 1, "fail.txt:4: the game quit before this line"},
        {"wait 601\n", "--headless", 1, "fail.txt:1: wait: at most 600 seconds"},
        {"quit\n", "--headless --autoplay", 2, "--script and --autoplay both drive the game"},
    };
    for (const auto& c : cases) {
        const Outcome o = play("fail.txt", c.script, c.flags);
        EXPECT_EQ(o.code, c.code) << c.script << o.output;
        // Searched for as a substring, because the script's folder may precede the name and other
        // output may surround the message.
        EXPECT_NE(o.output.find(c.message), std::string::npos) << c.script << o.output;
    }
    // A script that can't be read stops the game before it touches a save.
    const fs::path fresh = dir / "fresh";
    // Built by hand because play() would write the script and use the existing data folder, while
    // this run needs a missing script and a folder that does not exist yet.
    const std::string cmd = std::string(RINGHOP_BIN_DIR) + "/ringhop --headless --script " +
                            (dir / "none.txt").string() + " --data-dir " + fresh.string() + " --config-dir " +
                            (dir / "config").string() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 1);
    EXPECT_NE(out.find("none.txt: cannot read the script"), std::string::npos) << out;
    // The folder would be there if the game had opened its saves before it tried the script.
    EXPECT_FALSE(fs::exists(fresh));
}

// A windowed run under Xvfb takes the script's screenshots, beside the script.
TEST_F(ScriptPlayTest, AWindowedScriptSavesItsScreenshotsBesideTheScript) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // The screenshot paths in the script are relative to the script's own folder, which is dir, so
    // the shots folder belongs here.
    fs::create_directories(dir / "shots");
    const Outcome o =
        play("window.txt", "wait-for \"PLAY\"\nscreenshot shots/menu.png\ntap \"STORE\"\nscreenshot shots/store.png\n",
             "--window 270x480");
    ASSERT_EQ(o.code, 0) << o.output;
    for (const char* name : {"menu.png", "store.png"}) {
        std::ifstream png(dir / "shots" / name, std::ios::binary);
        // Enough of a PNG for its size: an 8-byte signature, 8 bytes of chunk length and type,
        // then width at 16 and height at 20. A missing or shorter file fails the read below.
        unsigned char head[24] = {};
        ASSERT_TRUE(png.read(reinterpret_cast<char*>(head), sizeof head)) << name;
        // The first byte of the signature is not text, so the comparison starts at the second.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG") << name;
        // PNG stores numbers with the high byte first. A width of 270 is the bytes 0, 0, 1, 14,
        // which gives 1 << 8 | 14.
        const auto be32 = [&](int at) {
            return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
        };
        // The picture has the size of the game's window, not of the 1080x1920 virtual display
        // around it.
        EXPECT_EQ(be32(16), 270) << name;
        EXPECT_EQ(be32(20), 480) << name;
    }
}
