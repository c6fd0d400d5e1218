/*
 * Runs the built ringhop-levels program through the shell and checks its exit status, standard
 * output and standard error. Each test prepares files in a folder of its own, passes quoted
 * arguments to runTool and compares the captured output with what the level library gives for the
 * same text or seed. The exit statuses form a contract: 0 for success, 1 for input or a folder
 * that cannot be used, 2 for a wrong command line. Results go to standard output or to files,
 * while warnings and errors go to standard error.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "TempFolder.h"
#include "levels/LevelCurve.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelText.h"
#include "platform/core/Random.h"

namespace {

const std::filesystem::path kTool = std::filesystem::path(RINGHOP_BIN_DIR) / "ringhop-levels";

struct ToolRun {
    // Stays -1 when the program did not end by a normal exit, for example when a signal stopped
    // it.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads raw bytes, so line ends are compared exactly as written. A file that cannot be opened
// gives an empty string.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Within single quotes the shell leaves everything but the quote itself alone. Each quote is
// therefore written as close, escaped quote, reopen: a'b becomes 'a'\''b'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the tool with arguments already quoted for the shell.
ToolRun runTool(const std::string& args) {
    // One folder serves all calls in this process. Each run overwrites the two files, so they must
    // be read before the next run starts.
    static TempFolder capture("tool-output");
    const auto out = capture.path() / "out";
    const auto err = capture.path() / "err";
    const std::string command =
        quoted(kTool.string()) + " " + args + " >" + quoted(out.string()) + " 2>" + quoted(err.string());
    // Returns once the command has ended, with a wait status rather than an exit code; the macros
    // below take the code out of it.
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = fileText(out);
    run.err = fileText(err);
    return run;
}

nlohmann::json jsonOf(const LevelText& text) {
    nlohmann::json levels = nlohmann::json::array();
    for (const Level& level : text.levels) levels.push_back(level.angles);
    // The double braces make an object with the single key "levels", the shape the check command
    // prints.
    return {{"levels", levels}};
}

class RinghopLevelsTool : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing program gives one clear
    // message.
    void SetUp() override { ASSERT_TRUE(std::filesystem::exists(kTool)) << kTool << " is not built"; }
    TempFolder folder{"tool"};

    // Binary mode keeps "\r\n" and lone carriage returns as given. The unnamed stream is closed
    // before the path is returned, so the tool sees the full text.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(RinghopLevelsTool, CheckPrintsTheLevelsAsTheGameReadsThem) {
    const auto path = write("levels.txt", "15,37,64,96,130,163,197\n\n220,251,,283,316\r\n,,\n350,12\n");
    const ToolRun run = runTool("check " + quoted(path.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(run.out.empty());
    // The first line feed is also the last character, which proves that there is exactly one.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
    EXPECT_EQ(nlohmann::json::parse(run.out), jsonOf(parseLevelText(fileText(path), "x")));
    // The literal list backs up the comparison above: there both sides rest on the level parser
    // and could agree on a wrong result.
    EXPECT_EQ(nlohmann::json::parse(run.out)["levels"],
              nlohmann::json::parse("[[15,37,64,96,130,163,197],[220,251,283,316],[],[350,12]]"));
    // Format only: the short text passes, with a warning of what the game would say.
    EXPECT_NE(run.err.find("warning: " + path.string() + ": holds 4 levels; the game needs at least 95"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning: " + path.string() + ":4: the level under key 2 has no rings"), std::string::npos)
        << run.err;
}

TEST_F(RinghopLevelsTool, CheckOfTheShippedTextIsQuietAndExact) {
    const auto path = std::filesystem::path(RINGHOP_ASSET_DIR) / "levels.txt";
    const ToolRun run = runTool("check --game " + quoted(path.string()));
    EXPECT_EQ(run.status, 0) << run.err;
    // Empty standard error means not even a warning, so the shipped text has enough levels and
    // none without rings.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(nlohmann::json::parse(run.out), jsonOf(readLevelFile(path)));
}

TEST_F(RinghopLevelsTool, CheckFailuresExitOneWithTheMessage) {
    const auto bad = write("bad.txt", "1,2\n3,4,x5\n");
    const auto cr = write("cr.txt", "1,2\n\r\n3\n");
    const auto few = write("few.txt", "1,2\n");
    const auto missing = folder.path() / "missing.txt";
    struct Case {
        std::string args;
        std::string err;
    };
    // The last case shows what --game changes: too few levels is a warning with exit 0 without it,
    // and an error with exit 1 with it. Standard output stays empty on failure, so a caller never
    // receives half a result.
    const Case cases[] = {
        {"check " + quoted(bad.string()), bad.string() + ":2: field 3: 'x5' is not an integer\n"},
        {"check " + quoted(cr.string()), cr.string() + ":2: field 1: '\\r' is not an integer\n"},
        {"check " + quoted(missing.string()),
         missing.string() + ": cannot read the level text: No such file or directory\n"},
        {"check --game " + quoted(few.string()), few.string() + ": holds 1 level; the game needs at least 95\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
}

TEST_F(RinghopLevelsTool, BadUsageExitsTwo) {
    // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit number can hold.
    // "12x" checks that a number with trailing characters is refused instead of being read as 12.
    const char* cases[] = {
        "",
        "frob",
        "--frob",
        "gen --bogus",
        "gen --count",
        "gen --count 0",
        "gen --count abc",
        "gen --count 12x",
        "gen --seed -1",
        "gen --seed 18446744073709551616",
        "gen somefile",
        "check",
        "check a b",
        "check --strict a",
        "ship --count 5000",
        "ship extra",
    };
    for (const char* args : cases) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 2) << args;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(run.err.rfind("ringhop-levels: ", 0), 0u) << args << ": " << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << args;
    }
}

TEST_F(RinghopLevelsTool, HelpNamesEveryCommand) {
    // Help works with and without a command in front, and goes to standard output with status 0,
    // unlike the usage errors.
    for (const char* args : {"--help", "-h", "gen --help", "check -h"}) {
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.status, 0) << args;
        for (const char* word : {"gen", "check", "ship", "--out", "--seed", "--count", "--game", "output_s2"})
            EXPECT_NE(run.out.find(word), std::string::npos) << args << " lacks " << word;
    }
}

// Two runs write to the same folder, so the second shows that the files grow instead of being
// replaced. The first leaves out --count and gets 200 levels. Options are given both as "--seed 7"
// and as "--seed=7".
TEST_F(RinghopLevelsTool, GenAppendsTheLibrarysBatch) {
    const std::string out = quoted(folder.path().string());
    const ToolRun first = runTool("gen --out " + out + " --seed 7");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("seed 7: appended 200 levels"), std::string::npos) << first.err;
    const ToolRun second = runTool("gen --seed=7 --count 3 --out=" + out);
    ASSERT_EQ(second.status, 0) << second.err;

    // Each run of the tool starts afresh from seed 7, so each expected batch needs its own
    // generator. Drawing both from one would continue the sequence and give a different second
    // batch.
    engine::Random a(7), b(7);
    const LevelBatch full = generateBatch(a);
    const LevelBatch small = generateBatch(b, 3);
    EXPECT_EQ(fileText(folder.path() / "output_s"), full.bare + "\n" + small.bare + "\n");
    EXPECT_EQ(fileText(folder.path() / "output_s2"), full.annotated + "\n" + small.annotated + "\n");
}

TEST_F(RinghopLevelsTool, GenIntoAMissingFolderFails) {
    // The command line is well formed, so the status is 1 and not 2; the output folder has to
    // exist beforehand.
    const ToolRun run = runTool("gen --seed 1 --out " + quoted((folder.path() / "nowhere").string()));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a folder"), std::string::npos) << run.err;
}

TEST_F(RinghopLevelsTool, ShipPrintsTheCurve) {
    const ToolRun run = runTool("ship --seed 3 --count 100");
    ASSERT_EQ(run.status, 0) << run.err;
    engine::Random rng(3);
    // Compared byte for byte with the library's curve for the same seed and count, so nothing else
    // may be printed to standard output.
    EXPECT_EQ(run.out, levelTextOf(buildLevelCurve(rng, 100)));
    // Reading the output back shows that it is a valid level text with one level for each one
    // requested.
    const LevelText text = parseLevelText(run.out, "stdout");
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.levels.size(), 100u);
}

}  // namespace
