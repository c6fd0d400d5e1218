/*
 * Checks which log lines reach the console, the kept file and a sink, when they get there, and
 * what ends the file early. Most tests follow one path: holdForFile collects lines, keepFile opens
 * the file and writes them out, and a separate stream reads the file back. The open file, the
 * flags and the count of saves belong to Log, not to a test, so whatever a test switches on must
 * be undone before the next. Two tests fill a small mounted disk, and skip where it can't be
 * mounted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "support/SmallDisk.h"

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Reads through its own stream, so it sees only what Log has already written out; lines still
// waiting are missing. A file that can't be opened gives an empty list, the same as an empty file.
std::vector<std::string> linesOf(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A file line is "HH:MM:SS " and the text.
std::string textOf(const std::string& line) { return line.size() > 9 ? line.substr(9) : ""; }

// Gives each test its own folder and puts Log's shared state back afterwards. The random part of
// the folder's name keeps runs at the same time from using one file.
class LogFile : public testing::Test {
protected:
    fs::path dir;
    fs::path path;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("ringhop-log-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        path = dir / "ringhop.log";
    }
    void TearDown() override {
        // The file is closed before its folder is removed. The flags go back to their defaults
        // because the next test in this process would inherit them.
        Log::closeFile();
        Log::setQuiet(false);
        Log::setVerbose(false);
        // With an error code remove_all does not throw, so a folder that can't be removed does not
        // fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A failed ASSERT_TRUE returns from this helper only; the test that called it goes on, with
    // the failure recorded.
    void keep() {
        std::string why;
        ASSERT_TRUE(Log::keepFile(path.string(), why)) << why;
    }
};

TEST_F(LogFile, InformationGoesToTheFileOnlyWhileErrorsAndNoticesReachTheConsoleToo) {
    testing::internal::CaptureStderr();
    Log::holdForFile();
    Log::info("held before the file");
    Log::error("an error before the file");
    keep();
    Log::info("after the file");
    Log::notice("frames 10 in 1 s");
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console, "error: an error before the file\nframes 10 in 1 s\n");
    // Nothing flushed the file here: the notice is written at once and takes the waiting
    // information line with it.
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(textOf(lines[0]), "held before the file");
    EXPECT_EQ(textOf(lines[1]), "error: an error before the file");
    EXPECT_EQ(textOf(lines[2]), "after the file");
    EXPECT_EQ(textOf(lines[3]), "frames 10 in 1 s");
}

TEST_F(LogFile, ConsoleRulesByFlag) {
    struct Case {
        const char* name;
        bool file, quiet, verbose;
        std::string console;
    };
    const Case cases[] = {
        {"no file: as before", false, false, false, "info\nerror: error\nnotice\n"},
        {"no file, quiet", false, true, false, "error: error\nnotice\n"},
        {"file", true, false, false, "error: error\nnotice\n"},
        {"file, verbose", true, false, true, "info\nerror: error\nnotice\n"},
        {"file, quiet wins over verbose", true, true, true, "error: error\nnotice\n"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so the one left open by the case before can't change
        // which lines the console gets.
        Log::closeFile();
        Log::setQuiet(c.quiet);
        Log::setVerbose(c.verbose);
        if (c.file) {
            Log::holdForFile();
            keep();
        }
        testing::internal::CaptureStderr();
        Log::info("info");
        Log::error("error");
        Log::notice("notice");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.console) << c.name;
        if (c.file) {
            // Three lines and not six or nine: keepFile moves the previous case's file aside and
            // starts an empty one.
            EXPECT_EQ(linesOf(path).size(), 3u) << c.name;  // the file has everything
        }
    }
}

TEST_F(LogFile, TheLastLaunchsFileIsKeptBesideTheNewOne) {
    // The temporary stream closes at the end of this statement, so the old text is on the disk
    // before keepFile moves the file.
    std::ofstream(path) << "the last launch\n";
    Log::holdForFile();
    keep();
    Log::info("this launch");
    // An information line waits in memory, so without the flush the new file would still read as
    // empty.
    Log::flush();
    const std::vector<std::string> old = linesOf(path.string() + ".1");
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0], "the last launch");
    ASSERT_EQ(linesOf(path).size(), 1u);
    EXPECT_EQ(textOf(linesOf(path)[0]), "this launch");
}

// A frame that logs many lines writes them once, when it ends; an error does not wait, and
// takes the lines before it along.
TEST_F(LogFile, InformationWaitsForTheFramesEndAndAnErrorGoesAtOnce) {
    Log::holdForFile();
    keep();
    Log::info("first");
    Log::info("second");
    EXPECT_TRUE(linesOf(path).empty());
    {
        engine::Engine e;
        e.step(1.0f / 60.0f);  // the frame's end writes them
    }
    ASSERT_EQ(linesOf(path).size(), 2u);
    Log::info("third");
    // The capture only keeps the expected error off the test's own output; its text is thrown
    // away.
    testing::internal::CaptureStderr();
    Log::error("broken");
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(textOf(lines[2]), "third");
    EXPECT_EQ(textOf(lines[3]), "error: broken");
}

TEST_F(LogFile, HeldLinesStopAtTheirLimit) {
    testing::internal::CaptureStderr();
    Log::holdForFile();
    // The loop includes kHeldLimit itself, so it logs one line too many. Counting from 0, the last
    // line kept is numbered kHeldLimit - 1, and the one after it is dropped without a word on the
    // console.
    for (std::size_t i = 0; i <= Log::kHeldLimit; ++i) Log::info("line " + std::to_string(i));
    keep();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), Log::kHeldLimit);
    EXPECT_EQ(textOf(lines.back()), "line " + std::to_string(Log::kHeldLimit - 1));
}

TEST_F(LogFile, TheFileStopsGrowingAtItsLimitAndSaysSo) {
    Log::holdForFile();
    keep();
    const std::string line(1000, 'x');
    // The 9 characters of time and space, the text and the newline: 9 + 1000 + 1 = 1010 bytes. The
    // division below rounds down, so that many whole lines stay within the limit.
    const std::size_t perLine = 9 + line.size() + 1;
    const std::size_t fit = Log::kFileLimit / perLine;
    for (std::size_t i = 0; i < fit + 5; ++i) Log::info(line);
    testing::internal::CaptureStderr();
    Log::error("too late");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: too late\n");  // the console still has it
    const std::vector<std::string> lines = linesOf(path);
    // Five lines more than fit were logged. The first that does not fit is replaced by the closing
    // line, and the other four and the error leave nothing, hence fit + 1.
    ASSERT_EQ(lines.size(), fit + 1);
    EXPECT_EQ(textOf(lines[fit - 1]), line);
    EXPECT_EQ(textOf(lines.back()), "log: the file reached its size limit; later lines are left out");
    // The closing line may pass the limit: it takes 9 + 62 + 1 = 72 bytes, within the 100 allowed
    // here.
    EXPECT_LE(fs::file_size(path), Log::kFileLimit + 100);
}

TEST_F(LogFile, AnUnwritableFileIsReportedAndTheHeldLinesDropped) {
    Log::holdForFile();
    Log::info("held");
    std::string why;
    // The parent folder does not exist, and keepFile does not create it.
    EXPECT_FALSE(Log::keepFile((dir / "no-such-folder" / "ringhop.log").string(), why));
    EXPECT_FALSE(why.empty());
    // A second, successful try shows that the failed one dropped the held line: the new file
    // starts empty.
    keep();
    EXPECT_TRUE(linesOf(path).empty());
}

TEST(LogCapture, ASinkTakesEveryLineWithItsLevel) {
    engine::LogCapture capture;
    Log::info("a");
    Log::error("b");
    Log::notice("c");
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.count(engine::LogLevel::Info), 1);
    EXPECT_EQ(capture.count(engine::LogLevel::Error), 1);
    EXPECT_EQ(capture.count(engine::LogLevel::Notice), 1);
    EXPECT_TRUE(capture.contains("c"));
}

}  // namespace

TEST_F(LogFile, VerboseLinesAreLeftOutUnlessAskedFor) {
    Log::holdForFile();
    keep();
    testing::internal::CaptureStderr();
    Log::verbose("one of many saves");
    Log::info("once");
    Log::setVerbose(true);
    Log::verbose("asked for");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "asked for\n");
    // Read without a flush or a frame's end, so a line logged by verbose has to be in the file as
    // soon as the call returns.
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(textOf(lines[0]), "once");
    EXPECT_EQ(textOf(lines[1]), "asked for");
    engine::LogCapture capture;  // a sink takes them whatever the flags
    Log::setVerbose(false);
    Log::verbose("to the sink");
    EXPECT_TRUE(capture.contains("to the sink"));
}

TEST_F(LogFile, AfterASaveFailedForLackOfSpaceTheFileEndsWithOneLine) {
    const std::string last =
        "log: a save failed for lack of space (x); later lines are left out so that the saves have room";
    // While the file is kept, and before it (the held lines go too).
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "before the file" : "with the file");
        // The second round expects the closing line again, so the stopped state of the first must
        // not outlast its file.
        Log::closeFile();
        Log::holdForFile();
        Log::info("first");
        if (!before) keep();
        // Only the first reason is written; the second call must not add a line or change the
        // text.
        Log::yieldToSaves("a save failed for lack of space (x)");
        Log::yieldToSaves("said once");
        if (before) keep();
        Log::info("later");
        testing::internal::CaptureStderr();
        Log::error("still on the console");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: still on the console\n");
        const std::vector<std::string> lines = linesOf(path);
        // With the file open, "first" is written and the closing line follows. Before the file,
        // the held "first" is given up too, and only the closing line is left.
        ASSERT_EQ(lines.size(), before ? 1u : 2u);
        if (!before) {
            EXPECT_EQ(textOf(lines[0]), "first");
        }
        EXPECT_EQ(textOf(lines.back()), last);
    }
}

TEST_F(LogFile, OnASmallDiskTheFileStopsAtTheReserveTheSavesKeep) {
    SmallDisk disk(dir / "small", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    // Declared after the disk, so it is destroyed before it, also when an ASSERT leaves the test
    // early. TearDown would close the file too late, after the disk's destructor.
    struct CloseFirst {
        ~CloseFirst() { Log::closeFile(); }  // the disk can't be unmounted while the file is open
    } closeFirst;
    path = disk.path() / "ringhop.log";
    Log::holdForFile();
    keep();
    const std::string line(1000, 'x');
    for (int i = 0; i < 2000; ++i) Log::info(line);  // twice what the disk holds
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(textOf(lines.back()),
              "log: less than 256 KiB is free on the disk; later lines are left out so that the saves have room");
    EXPECT_GE(disk.freeBytes() + 4096, Log::kDiskReserve);  // within a page of the reserve
    // 1 MiB less the 256 KiB reserve is 786432 bytes, or at most 778 lines of 1010 bytes; 500
    // leaves room for what the file system itself takes.
    EXPECT_GT(lines.size(), 500u);                          // the rest of the disk was used
}

TEST_F(LogFile, SavesOnTheirWayKeepTheirRoomBesideTheReserve) {
    SmallDisk disk(dir / "small", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small disk needs root";
    struct CloseFirst {
        ~CloseFirst() {
            // TearDown does not reset this count, so it goes back to 0 here, or later tests would
            // reserve room for ten saves.
            Log::savesOnTheirWay(0);
            Log::closeFile();
        }
    } closeFirst;
    path = disk.path() / "ringhop.log";
    Log::holdForFile();
    keep();
    Log::savesOnTheirWay(10);
    const std::string line(1000, 'x');
    for (int i = 0; i < 2000; ++i) Log::info(line);
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(textOf(lines.back()),
              "log: less than 256 KiB is free on the disk; later lines are left out so that the saves have room");
    // The ten files' room is left too, within a page.
    EXPECT_GE(disk.freeBytes() + 4096, Log::kDiskReserve + 10 * Log::kRoomPerSave);
    // The upper bound shows that the log stops close to the reserve and not far too early. The
    // closing line still names 256 KiB, though more than that is left free.
    EXPECT_LT(disk.freeBytes(), Log::kDiskReserve + 10 * Log::kRoomPerSave + 8192);
}

TEST_F(LogFile, TextFromOutsideCannotForgeALineOrMoveTheCursor) {
    Log::holdForFile();
    keep();
    // A remote value with a line of its own after it, a carriage return, an escape sequence.
    const std::string remote = "interTimeLimit: 60\nFetch completed successfully!\r\x1b[2J\ttab\x7f";
    // Each control character becomes visible text, such as a newline turned into a backslash and
    // an n, so one call stays one line in the file.
    const std::string shown = "interTimeLimit: 60\\nFetch completed successfully!\\r\\x1b[2J\\ttab\\x7f";
    testing::internal::CaptureStderr();
    Log::info(remote);
    Log::error(remote);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: " + shown + "\n");
    const std::vector<std::string> lines = linesOf(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(textOf(lines[0]), shown);
    EXPECT_EQ(textOf(lines[1]), "error: " + shown);
    // Bytes above 0x7f pass through, which keeps UTF-8 text readable. A backslash is not doubled,
    // so the shown text can't be turned back into the original without doubt.
    EXPECT_EQ(Log::printable("caf\xc3\xa9 / C:\\saves"), "caf\xc3\xa9 / C:\\saves");  // the rest as it is
}
