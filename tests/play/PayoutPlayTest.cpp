// End to end: the game binary is ended during a won level's payout — by the script's quit, by
// SIGTERM, by SIGKILL — at the end of the run before the first coin, halfway through the count
// and at the last coin, and launched again. The relaunch holds the advanced level with every coin
// of the run, or (a kill before the end reached the disk) the level not advanced and the wallet as
// it was; never the advanced level without its coins, and never a coin paid twice.
//
// The run is a level of one ring that a single scripted drag wins, so it does not depend on the
// shipped levels or on the bot.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Saved {
    int levelId = -1;
    int wallet = -1;
};

class PayoutPlayTest : public ::testing::Test {
protected:
    fs::path dir;

    // Tap PLAY, and one drag turns the ring's stair under the falling ball.
    static constexpr const char* kWin = "tap \"PLAY\"\nwait 0.6\ndrag 540 740 0.15\n";

    void SetUp() override {
        dir = fs::temp_directory_path() / ("ringhop-payout-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream levels(dir / "levels.txt");
        for (int i = 0; i < 95; ++i) levels << "60\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string command(const std::string& script) const {
        std::ofstream(dir / "script.txt") << script;
        return std::string(RINGHOP_BIN_DIR) + "/ringhop --headless --seed 1 --quiet --summary --level-file " +
               (dir / "levels.txt").string() + " --script " + (dir / "script.txt").string() + " --data-dir " +
               (dir / "data").string() + " --config-dir " + (dir / "config").string();
    }

    static Saved savedIn(const std::string& output) {
        const std::size_t brace = output.rfind('{');
        if (brace == std::string::npos) return {};
        const nlohmann::json s = nlohmann::json::parse(output.substr(brace), nullptr, false);
        if (!s.is_object()) return {};
        return {s["levelId"].get<int>(), s["wallet"].get<int>()};
    }

    // Runs a script to its end; what the summary says was saved.
    Saved play(const std::string& script, std::string* output = nullptr) {
        FILE* p = popen((command(script) + " 2>&1").c_str(), "r");
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 0) << out;
        if (output) *output = out;
        return savedIn(out);
    }

    // A launch that only looks: what the saves hold at the next start.
    Saved relaunch() { return play("wait 0.1\n"); }

    // Runs the script until it says "held" (it then holds the game still), waits `after`, and
    // sends the signal. The exit status, as waitpid gives it.
    int signalled(const std::string& script, int signal, std::chrono::milliseconds after) {
        const std::string out = (dir / "out.txt").string();
        fs::remove(out);  // a marker from an earlier run must not count
        const std::string cmd = command(script) + " >" + out + " 2>&1";
        const pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            std::ifstream in(out);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("held\n") != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(after);
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};

}  // namespace

TEST_F(PayoutPlayTest, AnEndedProcessKeepsEveryCoinOfTheWonLevelAndPaysNoneTwice) {
    // What the whole run pays when nothing interrupts it.
    const Saved whole = play(std::string(kWin) + "wait-for-not \"pause\" 30\nwait 3\nquit\n");
    ASSERT_EQ(whole.levelId, 1);
    const int coins = whole.wallet - 50;
    ASSERT_GT(coins, 1) << "the scripted run must catch coins to pay";

    const struct {
        const char* name;
        const char* moment;  // script lines after the drag
    } moments[] = {
        {"before the first coin", "wait-for-not \"pause\" 30\n"},
        {"mid-count", "wait-for-not \"pause\" 30\nwait 0.9\n"},
        {"at the last coin", "wait-for \"+0\" 30\n"},
    };
    const struct {
        const char* name;
        int signal;  // 0: the script quits
        std::chrono::milliseconds after;
        bool mayEndBefore;  // the kill can come before the end's saves reach the disk
    } ends[] = {
        {"quit", 0, {}, false},
        {"SIGTERM", SIGTERM, std::chrono::milliseconds(0), false},
        {"SIGINT", SIGINT, std::chrono::milliseconds(300), false},
        {"SIGKILL at once", SIGKILL, std::chrono::milliseconds(0), true},
        {"SIGKILL once the saves are written", SIGKILL, std::chrono::milliseconds(300), false},
    };
    for (const auto& m : moments)
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(e.name) + " " + m.name);
            fs::remove_all(dir / "data");
            const std::string lead = std::string(kWin) + m.moment;
            if (e.signal == 0) {
                play(lead + "quit\n");
            } else {
                const int status = signalled(lead + "say \"held\"\nhold 30\n", e.signal, e.after);
                if (e.signal == SIGKILL) {
                    EXPECT_TRUE(WIFSIGNALED(status));
                } else {
                    // Stopped the way a closed window stops it.
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
                }
            }
            const Saved next = relaunch();
            if (next.levelId == 0 && e.mayEndBefore) {
                EXPECT_EQ(next.wallet, 50);  // the run had not ended on the disk: nothing of it
            } else {
                EXPECT_EQ(next.levelId, 1);
                EXPECT_EQ(next.wallet, 50 + coins);
            }
            const Saved later = relaunch();
            EXPECT_EQ(later.levelId, next.levelId);
            EXPECT_EQ(later.wallet, next.wallet);  // never paid twice
        }
}
