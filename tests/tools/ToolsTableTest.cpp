// ringhop-save, ringhop-levels and the game's two flag checks, run as a user would: for each case
// of the README, the exit code and a line of what is printed. Hostile inputs (a FIFO, a device, a
// folder, a file of shared references) get an answer at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/DataDirectory.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolsTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders;
        // SetUp clears whatever an earlier process with the same id left there.
        dir_ = fs::temp_directory_path() / ("ringhop-tools-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs a binary of build/bin with arguments already quoted for the shell; a run that does not
    // end within ten seconds counts as hung (status 124).
    ToolRun run(const std::string& binary, const std::string& args) const {
        return runLine(std::string(RINGHOP_BIN_DIR) + "/" + binary + " " + args);
    }

    // Both streams go to files in dir_, so they can be told apart and neither can fill a pipe. The
    // next run overwrites these files, which is why their text is copied into the result.
    ToolRun runLine(const std::string& line) const {
        const fs::path out = dir_ / "out";
        const fs::path err = dir_ / "err";
        // The line has to be one simple command: timeout covers just the first command of a list,
        // and the redirections would apply to the last. With stdin at /dev/null a tool that reads
        // input meets its end at once.
        const std::string command = "timeout 10 " + line + " >" + out.string() + " 2>" + err.string() + " </dev/null";
        const int raw = std::system(command.c_str());
        ToolRun r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    // The stream is a temporary that closes before the path is returned, so a tool can be run on
    // the file straight away.
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    fs::path dir_;
};

std::string fixture(const std::string& name) { return std::string(RINGHOP_TEST_DIR) + "/data/fixtures/" + name; }

// A save-like stream of one kilobyte string and ten thousand references to it.
std::string sharedStringBomb() {
    // The result is 51,029 bytes long, yet 10,000 copies of the 1,000-character string written out
    // would take ten million characters. That gap is what the size check on the dump relies on.
    std::string b;
    // Appends four bytes, the lowest first: 1 becomes 01 00 00 00 and -1 becomes ff ff ff ff. The
    // cast to unsigned comes before the shift, so negative values give their plain bit pattern.
    const auto i32 = [&b](int32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    };
    // Appended as a char, because a string literal holding just a zero byte would append nothing.
    b += '\0';
    i32(1);
    i32(-1);
    i32(1);
    i32(0);
    b += '\x10';
    i32(1);
    i32(10000);
    b += '\x06';
    i32(2);
    b += '\xe8';
    b += '\x07';
    b += std::string(1000, 'z');
    // Counting starts at 1 because the string itself takes the first of the 10,000 places; the
    // other 9,999 are references of five bytes each.
    for (int k = 1; k < 10000; ++k) {
        b += '\x09';
        i32(2);
    }
    b += '\x0b';
    return b;
}

}  // namespace

TEST_F(ToolsTable, EachDocumentedCaseGivesItsExitCodeAndMessage) {
    const std::string fifo = (dir_ / "fifo").string();
    // Nothing ever opens this FIFO for writing, so a tool that simply opened it to read would
    // block until the timeout, and its status would be 124 instead of the expected 1.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = (dir_ / "folder").string();
    fs::create_directories(folder);
    // The blank line and the empty field between two commas are both skipped: the check case below
    // expects three levels, the second of them [220,251,283].
    const std::string good = write("good.txt", "15,37,64\n\n220,251,,283\n350,12\n");
    const std::string bad = write("bad.txt", "1,2,3\n4,x\n");
    // 8 << 20 is 8,388,608, the limit named in the expected message, so this file is too large by
    // a single byte.
    const std::string huge = write("huge.txt", std::string((8u << 20) + 1, '1'));
    const std::string bomb = write("bomb.dat", sharedStringBomb());
    const fs::path saves = dir_ / "saves";
    fs::create_directories(saves);
    // One save is a FIFO and another is good. The two check cases on this folder look for one line
    // each, which shows that the unreadable save does not keep the good one from being reported.
    ASSERT_EQ(::mkfifo((saves / "lls_test_v1.dat").c_str(), 0644), 0);
    fs::copy_file(fixture("coin_default.dat"), saves / "ccs_test_v1.dat");
    const fs::path journalFifo = dir_ / "journal";
    fs::create_directories(journalFifo);
    ASSERT_EQ(::mkfifo((journalFifo / "events.jsonl").c_str(), 0644), 0);

    // An empty piece is found in any text, so it means that the stream is not checked, not that it
    // must be empty.
    struct Case {
        const char* binary;
        std::string args;
        int status;
        std::string out;  // a piece of stdout, or empty
        std::string err;  // a piece of stderr, or empty
    };
    // Status 2 stands for a command line that is refused and 1 for input that cannot be used. The
    // quoted '' reaches the program as an empty argument; without the quotes the option would have
    // no value at all, which is a different case. The last row expects 0, since a journal that
    // cannot be used is reported but does not fail the run.
    const std::vector<Case> cases = {
        {"ringhop-save", "--help", 0, "usage: ringhop-save dump FILE...", ""},
        {"ringhop-save", "help", 0, "ringhop-save check [DIR] [--data-dir DIR]", ""},
        {"ringhop-save", "", 2, "", "usage: ringhop-save dump FILE..."},
        {"ringhop-save", "frobnicate", 2, "", "ringhop-save: unknown command 'frobnicate'"},
        {"ringhop-save", "dump", 2, "", "usage: ringhop-save"},
        {"ringhop-save", "dump " + fixture("coin_default.dat"), 0, R"("class":"CoinStore","value":{"coin":50}})", ""},
        {"ringhop-save", "dump " + (dir_ / "missing.dat").string(), 1, "", ": no such file"},
        {"ringhop-save", "dump " + fifo, 1, "", "is a FIFO, not a file"},
        {"ringhop-save", "dump " + folder, 1, "", "is a folder, not a file"},
        {"ringhop-save", "dump /dev/zero", 1, "", "is a device, not a file"},
        {"ringhop-save", "dump " + bomb, 0, R"("cut":true)", "shown in part"},
        {"ringhop-save", "check " + saves.string(), 1, "/lls_test_v1.dat LastLevel: unreadable: ", ""},
        {"ringhop-save", "check --data-dir " + saves.string(), 1, "/ccs_test_v1.dat CoinStore: ok", ""},
        {"ringhop-save", "check --data-dir ''", 2, "", "--data-dir needs a folder"},
        {"ringhop-save", "check --bogus", 2, "", "usage: ringhop-save"},
        {"ringhop-levels", "", 2, "", "ringhop-levels: no command given\ntry 'ringhop-levels --help'"},
        {"ringhop-levels", "--help", 0, "usage: ringhop-levels COMMAND [OPTIONS]", ""},
        {"ringhop-levels", "frob", 2, "", "ringhop-levels: unknown command 'frob'"},
        {"ringhop-levels", "check " + good, 0, R"({"levels":[[15,37,64],[220,251,283],[350,12]]})", ""},
        {"ringhop-levels", "check " + bad, 1, "", "bad.txt:2: field 2: 'x' is not an integer"},
        {"ringhop-levels", "check --game " + good, 1, "", "holds 3 levels; the game needs at least 95"},
        {"ringhop-levels", "check " + fifo, 1, "", "cannot read the level text: it is a FIFO, not a file"},
        {"ringhop-levels", "check /dev/zero", 1, "", "cannot read the level text: it is a device, not a file"},
        {"ringhop-levels", "check " + huge, 1, "", "larger than the 8388608 bytes a level file may be"},
        {"ringhop-levels", "check " + good + " " + bad, 2, "", "check wants exactly one FILE"},
        {"ringhop-levels", "gen --seed", 2, "", "option --seed needs a value"},
        {"ringhop-levels", "gen --bogus", 2, "", "unknown option '--bogus'"},
        {"ringhop-levels", "ship --count 0", 2, "", "--count wants a whole number from 1 to 2000, not '0'"},
        {"ringhop-levels", "ship --seed=1 --count=3", 0, ",", ""},
        {"ringhop", "--data-dir ''", 2, "", "ringhop: --data-dir needs a folder, not an empty name"},
        {"ringhop", "--headless --screenshot " + (dir_ / "shot.png").string(), 2, "", "--screenshot needs a window"},
        {"ringhop", "--headless --frames 1 --level-file /dev/zero --data-dir " + folder, 1, "",
         "/dev/zero: cannot read the level text: it is a device, not a file"},
        {"ringhop", "--headless --frames 1 --level-file " + fifo + " --data-dir " + folder, 1, "",
         "cannot read the level text: it is a FIFO, not a file"},
        {"ringhop", "--headless --frames 1 --level-file " + huge + " --data-dir " + folder, 1, "", "larger than"},
        {"ringhop", "--headless --frames 1 --data-dir " + saves.string() + " --config-dir " + folder, 1, "",
         "cannot read the save file " + saves.string() + "/lls_test_v1.dat: it is a FIFO"},
        // A bot run logs its analytics events: a FIFO at the journal is refused, not waited on.
        {"ringhop",
         "--headless --autoplay --seed 1 --seconds 60 --data-dir " + journalFifo.string() + " --config-dir " + folder,
         0, "", "error: analytics: " + journalFifo.string() + "/events.jsonl: it is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        // The loop carries on after a failed expectation, so the trace is needed to tell which
        // command it belongs to.
        SCOPED_TRACE(std::string(c.binary) + " " + c.args);
        const ToolRun r = run(c.binary, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The refused screenshot run must not have left a picture behind.
    EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
    // The run must also not have replaced the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo(journalFifo / "events.jsonl"));
    // The bound works out at 65,536 + 16 * 51,029 + 1,024 = 883,024 bytes, far below the ten
    // million characters of a full dump. It grows with the size of the input, not with what the
    // references would expand to.
    EXPECT_LT(run("ringhop-save", "dump " + bomb).out.size(), (64u << 10) + 16 * sharedStringBomb().size() + 1024);
}

TEST_F(ToolsTable, ASaveTheGameMayNotReadStopsTheStartAndIsLeftAlone) {
    // Root reads everything, so the game runs as nobody here.
    if (::geteuid() != 0 || std::system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root and setpriv to run the game as another user";
    }
    // User, group and supplementary groups are all changed, so no group kept from root can still
    // open the save.
    const std::string asNobody =
        "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(RINGHOP_BIN_DIR) + "/ringhop";
    // The other user may be unable to reach the build folder at all. Trying --help first turns
    // that into a skip, so it is not mistaken for the refusal tested below.
    if (runLine(asNobody + " --help").status != 0) GTEST_SKIP() << "nobody may not run the game from this folder";
    const fs::path saves = dir_ / "shared";
    fs::create_directories(saves);
    // The other user has to pass through dir_ to reach the saves and settings inside it. The out
    // and err files are opened by the shell, before setpriv changes the user.
    fs::permissions(dir_, fs::perms::all);
    fs::permissions(saves, fs::perms::all);
    fs::copy_file(fixture("coin_large.dat"), saves / "ccs_test_v1.dat");
    // The permissions go last, once the copy is complete. The save is then present but unreadable,
    // which the game must not treat like a missing one.
    fs::permissions(saves / "ccs_test_v1.dat", fs::perms::none);
    const std::string config = (dir_ / "config").string();
    fs::create_directories(config);
    fs::permissions(config, fs::perms::all);
    const ToolRun r =
        runLine(asNobody + " --headless --frames 1 --data-dir " + saves.string() + " --config-dir " + config);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot read the save file " + (saves / "ccs_test_v1.dat").string() + ": Permission denied"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fs::file_size(saves / "ccs_test_v1.dat"), fs::file_size(fixture("coin_large.dat")));  // not written over
}

TEST_F(ToolsTable, ExportAndImportCarryTheSixSavesAndNeverWriteUnderARunningGame) {
    const fs::path from = dir_ / "from", to = dir_ / "to", config = dir_ / "config";
    // A seeded bot run makes real saves to carry over. It must succeed, since every later step
    // compares against this folder.
    ASSERT_EQ(run("ringhop", "--headless --autoplay --seed 1 --seconds 60 --quiet --data-dir " + from.string() +
                                 " --config-dir " + config.string())
                  .status,
              0);
    fs::create_directories(to);
    const std::string bundle = (dir_ / "saves.zip").string();
    // The contents come back in a fixed order, so two folders can be compared with one ==. A
    // missing save counts as an empty string.
    const auto savesOf = [](const fs::path& d) {
        std::vector<std::string> out;
        for (const char* n : {"ccs_test_v1.dat", "lls_test_v1.dat", "vss_test_v1.dat", "chlngs_test_v1.dat",
                              "osi_test_v1.dat", "at_test_v1.dat"})
            out.push_back(slurp(d / n));
        return out;
    };
    // Counts the files an import set aside, known by the mark in their names; each comparison adds
    // 0 or 1.
    const auto copiesIn = [](const fs::path& d) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(d))
            n += e.path().filename().string().find(".before-import-") != std::string::npos;
        return n;
    };

    ToolRun r = run("ringhop-save", "export " + bundle + " --data-dir " + from.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("exported the saves of " + from.string() + " to " + bundle), std::string::npos) << r.out;
    r = run("ringhop-save", "import " + bundle + " --data-dir " + to.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(savesOf(to), savesOf(from));
    EXPECT_EQ(copiesIn(to), 0);  // nothing was there to keep
    // The same import again now finds six saves in place, and each must be set aside before it is
    // replaced.
    r = run("ringhop-save", "import " + bundle + " --data-dir " + to.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(copiesIn(to), 6);

    // A bundle another program deflated comes in the same.
    const std::string deflated = (dir_ / "deflated.zip").string();
    // The cd makes the names in the archive bare file names, without folders. A result of 0 means
    // that both the cd and the Python script succeeded.
    ASSERT_EQ(
        std::system(("cd " + from.string() +
                     " && /usr/bin/python3 -c \"import sys, glob, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w', "
                     "zipfile.ZIP_DEFLATED) as z:\n    [z.write(f) for f in glob.glob('*.dat')]\" " +
                     deflated)
                        .c_str()),
        0);
    // This third import sets six more copies aside, which the count at the end of the test
    // includes.
    r = run("ringhop-save", "import " + deflated + " --data-dir " + to.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(savesOf(to), savesOf(from));

    struct Refusal {
        const char* name;
        std::string args;
        std::string err;
    };
    const std::string one = (dir_ / "one.zip").string();
    ASSERT_EQ(std::system(("cd " + from.string() +
                           " && /usr/bin/python3 -c \"import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], "
                           "'w') as z:\n    z.write('ccs_test_v1.dat')\" " +
                           one)
                              .c_str()),
              0);
    fs::create_directories(dir_ / "empty");
    // These rows only name their paths. The FIFO is made after the table but before the loop that
    // uses it, and missing.zip and none.zip are never made by the test.
    const std::vector<Refusal> refusals = {
        {"a bundle of one save", "import " + one + " --data-dir " + to.string(),
         "not imported: it lacks lls_test_v1.dat, vss_test_v1.dat, chlngs_test_v1.dat, osi_test_v1.dat, "
         "at_test_v1.dat"},
        {"no bundle", "import " + (dir_ / "missing.zip").string() + " --data-dir " + to.string(),
         "missing.zip: no such file"},
        {"a FIFO for a bundle", "import " + (dir_ / "fifo").string() + " --data-dir " + to.string(),
         "is a FIFO, not a file"},
        {"a folder without saves",
         "export " + (dir_ / "none.zip").string() + " --data-dir " + (dir_ / "empty").string(),
         "not exported: it holds no save files"},
        {"no file named", "import", "usage: ringhop-save"},
    };
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
    // Taken after the three good imports, as the state that each refusal from here on must leave
    // as it is.
    const std::vector<std::string> before = savesOf(to);
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        r = run("ringhop-save", c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // An export that is refused must not leave an empty or partial bundle.
    EXPECT_FALSE(fs::exists(dir_ / "none.zip"));
    {
        // As the running game holds the folder.
        bool busy = false;
        // The lock is held by this process while the tool runs in another, as with a real game.
        // Its block ends before the next one begins, so the Shared hold is over when the Alone
        // hold is asked for.
        const auto game = DataDirectoryLock::take(to.string(), DataDirectoryLock::Mode::Shared, busy);
        ASSERT_TRUE(game);
        r = run("ringhop-save", "import " + bundle + " --data-dir " + to.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not imported: the game is running on " + to.string() + "; quit it first"),
                  std::string::npos)
            << r.err;
    }
    {
        // As an import at work holds it: the game does not start on half its saves.
        bool busy = false;
        // Here it is the game that must give way: it has to exit with 1 and not wait for the
        // folder.
        const auto import = DataDirectoryLock::take(to.string(), DataDirectoryLock::Mode::Alone, busy);
        ASSERT_TRUE(import);
        r = run("ringhop", "--headless --frames 1 --data-dir " + to.string() + " --config-dir " + config.string());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("are being imported; start the game again once that is done"), std::string::npos) << r.err;
    }
    EXPECT_EQ(savesOf(to), before);
    // Six copies come from the second import and six from the deflated bundle. The first import
    // had nothing to set aside, and the refused ones must add none.
    EXPECT_EQ(copiesIn(to), 12);
}
