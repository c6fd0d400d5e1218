// ringhop-save run as a user would: dump and check over fixtures and a data directory.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the tool could not be started or was killed by a signal, so such a run
// matches none of the exit codes expected below.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Runs the tool; stderr is dropped unless asked for, then it is folded into the output.
ToolRun tool(const std::string& args, bool withStderr = false) {
    const std::string exe = std::string(RINGHOP_BIN_DIR) + "/ringhop-save";
    // The shell started by popen has the pipe as its stdout, so 2>&1 sends stderr into the same
    // pipe.
    const std::string command = exe + " " + args + (withStderr ? " 2>&1" : " 2>/dev/null");
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    // The output is read to its end before pclose, which waits for the tool and returns a wait
    // status, not the exit code itself.
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string fixture(const std::string& name) { return std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name; }

class RinghopSave : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing binary gives
        // this one message.
        ASSERT_TRUE(fs::exists(std::string(RINGHOP_BIN_DIR) + "/ringhop-save"))
            << "build the ringhop-save target first";
    }
};

}  // namespace

TEST_F(RinghopSave, DumpPrintsOneJsonLinePerFileAndFailsForTheUnreadable) {
    const fs::path bad = fs::temp_directory_path() / ("ringhop-save-bad-" + std::to_string(::getpid()) + ".dat");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool opens it.
    std::ofstream(bad) << "not a save";
    // The bad file stands second of four: three lines of output show that the tool went on after
    // it, while the status still tells of the failure.
    const ToolRun run = tool("dump " + fixture("coin_default.dat") + " " + bad.string() + " " +
                             fixture("active_both.dat") + " " + fixture("challenges_nulls.dat"));
    fs::remove(bad);
    EXPECT_EQ(run.status, 1);
    std::vector<nlohmann::ordered_json> lines;
    std::istringstream in(run.out);
    // Text that is not JSON makes parse throw and fails the test. The ordered type keeps the keys
    // as printed, so the dumps below check their order too.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::ordered_json::parse(line));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].dump(),
              R"({"file":")" + fixture("coin_default.dat") + R"(","class":"CoinStore","value":{"coin":50}})");
    EXPECT_EQ(lines[1]["class"], "KVStore");
    EXPECT_EQ(lines[1]["value"].dump(), R"({"dict":{"TrailSkin":"basicBall","BallSkin":"basicBall"}})");
    EXPECT_EQ(lines[2]["value"].dump(), R"({"list":["chl1",null,null,"chl4",null]})");

    // The bad file was removed above, so the same path now serves as the missing one.
    const ToolRun errors = tool("dump " + bad.string() + " " + fixture("vsstat_played.dat"), true);
    EXPECT_EQ(errors.status, 1);
    EXPECT_NE(errors.out.find("ringhop-save: " + bad.string() + ": no such file"), std::string::npos) << errors.out;
}

TEST_F(RinghopSave, CheckReportsEachOfTheSixFiles) {
    const fs::path dir = fs::temp_directory_path() / ("ringhop-save-check-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fixture("coin_large.dat"), dir / "ccs_test_v1.dat");
    fs::copy_file(fixture("active_trailing.dat"), dir / "at_test_v1.dat");
    fs::copy_file(fixture("coin_default.dat"), dir / "vss_test_v1.dat");  // another record's file
    std::ofstream(dir / "lls_test_v1.dat");                               // zero bytes

    const ToolRun run = tool("check --data-dir " + dir.string());
    EXPECT_EQ(run.status, 1);
    for (const char* expected :
         {"/ccs_test_v1.dat CoinStore: ok", "/lls_test_v1.dat LastLevel: damaged: empty stream",
          "/vss_test_v1.dat VSStat: damaged: expected a VSStat record", "/chlngs_test_v1.dat Challenges: missing",
          "/osi_test_v1.dat KVStore<string,bool>: missing", "/at_test_v1.dat KVStore<ItemType,string>: ok"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
    }
    fs::remove(dir / "lls_test_v1.dat");
    fs::remove(dir / "vss_test_v1.dat");
    // With the two damaged files gone, two saves are good and four are missing: missing saves
    // alone do not make the check fail. The folder is given without --data-dir this time.
    EXPECT_EQ(tool("check " + dir.string()).status, 0);
    fs::remove_all(dir);
}

TEST_F(RinghopSave, HelpAndUsage) {
    const ToolRun help = tool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("ringhop-save dump FILE..."), std::string::npos);
    // Wrong usage gives 2, apart from the 1 given for files that fail.
    EXPECT_EQ(tool("").status, 2);
    EXPECT_EQ(tool("frobnicate").status, 2);
}
