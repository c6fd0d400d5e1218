// The playtest's sums, and the command as a level designer runs it.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Playtest.h"

namespace fs = std::filesystem;

namespace {

// The command tests run the built program itself, so it has to be built before they can pass.
const fs::path kTool = fs::path(RINGHOP_BIN_DIR) / "ringhop-levels";

TryResult won(double seconds, int knocks = 0, int floorFalls = 0) { return {true, seconds, knocks, floorFalls}; }
TryResult lost(double seconds, int knocks = 0, int floorFalls = 0) { return {false, seconds, knocks, floorFalls}; }

// A status of -1 means that the command did not exit by itself, for example because a signal ended
// it.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PlaytestCommand : public testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // A random name keeps test processes running side by side out of each other's files.
        // Within one test, each run() overwrites out and err.
        dir = fs::temp_directory_path() / ("ringhop-playtest-test-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string text(const fs::path& p) {
        // Binary mode, because the plot test reads a PNG through this. A file that cannot be
        // opened gives an empty string.
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ToolRun run(const std::string& args) {
        // The shell parses this line. The paths added here are quoted, but args goes in as it is,
        // so callers quote their own paths.
        const std::string command = "'" + kTool.string() + "' playtest " + args + " >'" + (dir / "out").string() +
                                    "' 2>'" + (dir / "err").string() + "'";
        const int raw = std::system(command.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked. The
        // command has ended by now, so both output files are complete.
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(dir / "out"), text(dir / "err")};
    }
    // A level text of 95 levels (what the game needs), the given ones first, the rest easy.
    fs::path levels(const std::vector<std::string>& first) {
        const fs::path p = dir / "levels.txt";
        std::ofstream out(p);
        // Lines beyond those given get the easy layout. The stream closes when the function
        // returns, so the tool finds the whole text on disk.
        for (int i = 0; i < 95; ++i)
            out << (i < static_cast<int>(first.size()) ? first[i] : std::string("0,40,80,120,160")) << "\n";
        return p;
    }
};

std::vector<nlohmann::json> jsonLines(const std::string& out) {
    std::vector<nlohmann::json> rows;
    std::istringstream in(out);
    // parse throws on a line that is not JSON, so a stray message on standard output fails the
    // test.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(nlohmann::json::parse(line));
    return rows;
}

}  // namespace

TEST(Playtest, AReportCountsWinsAndTakesTheMedianOfTheWonTriesOnly) {
    struct Case {
        std::vector<TryResult> tries;
        int wins;
        std::optional<double> median;
        double knocks;
    };
    // Knocks are averaged over all tries, the median over wins alone. In the last row the wins
    // sort to 10, 20, 30, giving 20, while the knocks are 3 over 4 tries, 0.75. With no tries the
    // average is 0, not a division by zero.
    const Case cases[] = {
        {{}, 0, std::nullopt, 0.0},
        {{lost(3.0, 2)}, 0, std::nullopt, 2.0},
        {{won(10.0, 1)}, 1, 10.0, 1.0},
        {{won(10.0), won(20.0)}, 2, 15.0, 0.0},                            // an even count: between the middle two
        {{won(30.0), lost(1.0, 3), won(10.0), won(20.0)}, 3, 20.0, 0.75},  // an odd count of wins, out of order
    };
    for (const Case& c : cases) {
        const LevelReport r = reportOf(4, c.tries);
        EXPECT_EQ(r.level, 4);
        EXPECT_EQ(r.tries, static_cast<int>(c.tries.size()));
        EXPECT_EQ(r.wins, c.wins);
        EXPECT_EQ(r.medianSeconds, c.median);
        EXPECT_DOUBLE_EQ(r.knocks, c.knocks);
    }
    // The whole text is compared, so key order and number format count too. Knocks are (4 + 0) / 2
    // = 2.0 and falls (1 + 0) / 2 = 0.5; without a win the median is null.
    EXPECT_EQ(reportJson(reportOf(1, {won(31.5, 4, 1), lost(2.0, 0, 0)})),
              R"({"level":1,"tries":2,"wins":1,"medianSeconds":31.5,"knocks":2.0,"floorFalls":0.5})");
    EXPECT_EQ(reportJson(reportOf(2, {lost(2.0)})),
              R"({"level":2,"tries":1,"wins":0,"medianSeconds":null,"knocks":0.0,"floorFalls":0.0})");
}

TEST(Playtest, ReadsATryFromTheGamesSummaryLineAndNothingElse) {
    // The wallet key is one the reader does not need, and it must not get in the way.
    const auto r = tryResultOf(R"({"ended":"success","runSeconds":12.5,"knocks":3,"floorFalls":1,"wallet":9})");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->won);
    EXPECT_DOUBLE_EQ(r->seconds, 12.5);
    EXPECT_EQ(r->knocks, 3);
    EXPECT_EQ(r->floorFalls, 1);
    // The two counts may be absent and the seconds may be a whole number; this is still a try.
    EXPECT_FALSE(tryResultOf(R"({"ended":"failure","runSeconds":1})")->won);
    EXPECT_FALSE(tryResultOf(R"({"ended":null,"runSeconds":300})")->won);  // still going at the limit
    // The last of these names an ending but no runSeconds, which is not enough for a try.
    for (const char* bad : {"", "ringhop: a message", "[1,2]", R"({"ended":"success"})"})
        EXPECT_FALSE(tryResultOf(bad)) << bad;
}

TEST_F(PlaytestCommand, PrintsOneLinePerLevelAndThePerfectBotWinsEveryTry) {
    const ToolRun r = run("--levels 1-2 --tries 2 --player perfect --json --level-file '" + levels({}).string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i]["level"], i + 1);
        EXPECT_EQ(rows[i]["tries"], 2);
        EXPECT_EQ(rows[i]["wins"], 2);
        // A loose lower bound: a win reported without the level really being played would come out
        // near zero.
        EXPECT_GT(rows[i]["medianSeconds"].get<double>(), 3.0);
    }
}

TEST_F(PlaytestCommand, BadUsageIsRefusedBeforeAnythingIsPlayed) {
    // The level file is good in each case, so a refusal can only come from the other arguments.
    const std::string file = levels({}).string();
    // The text has 95 levels: 95 is the last that may be asked for.
    for (const std::string args :
         {"--levels 0-1", "--levels 3-2", "--levels 1-96", "--levels x", "--tries 0", "--player robot",
          "--set ballSpeed", "--set nothing=1", "--set ballSpeed=1e400", "--jobs 0", "somefile"}) {
        const ToolRun r = run(args + " --level-file '" + file + "'");
        EXPECT_EQ(r.status, 2) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    const ToolRun last = run("--levels 95-95 --tries 1 --player perfect --json --level-file '" + file + "'");
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(jsonLines(last.out).size(), 1u);
}

// Level 1 here asks for turns of 5 degrees, which leave the next stair over the ball's rise: a
// person cannot climb it, and the measured order puts it last.
TEST_F(PlaytestCommand, TheMeasuredOrderPutsWhatPeopleCannotClimbLast) {
    const std::string hard = "0,5,10,15,20,25,30,35,40,45";
    const std::string easy = "0,40,80,120,160";
    const fs::path ordered = dir / "ordered.txt";
    // No --player here: the perfect bot would not do, since the order must come from how the
    // tool's default player fares.
    const ToolRun r = run("--levels 1-2 --tries 3 --json --order '" + ordered.string() + "' --level-file '" +
                          levels({hard, easy}).string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = jsonLines(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_LT(rows[0]["wins"], rows[1]["wins"]);
    EXPECT_GT(rows[0]["knocks"].get<double>(), rows[1]["knocks"].get<double>());
    // The rows above stay in level order while this file is in measured order, so the two are
    // swapped. It holds just the levels played, not all 95.
    EXPECT_EQ(text(ordered), easy + "\n" + hard + "\n");
}

TEST_F(PlaytestCommand, DrawsThePlotAsAPng) {
    const fs::path png = dir / "plot.png";
    const ToolRun r = run("--levels 1-3 --tries 1 --player perfect --plot '" + png.string() + "' --level-file '" +
                          levels({}).string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = text(png);
    // Checked first and fatally, because substr(1, 3) throws on an empty string.
    ASSERT_GT(bytes.size(), 1000u);
    // A PNG starts with one non-text byte and then these three letters, hence the offset of 1.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
}
