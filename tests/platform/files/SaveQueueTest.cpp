// The save queue: the newest bytes of a burst are what reach the file, in few writes; a flush
// waits for them; a path that fails is named until it takes a write again; one that fails for lack
// of space stops the log.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"

namespace fs = std::filesystem;

namespace {

// The whole file as raw bytes. A file that is missing or cannot be opened gives an empty string,
// so a save that never happened shows up as a mismatch.
std::string text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs each test on both kinds of queue: true is the one that writes on its own thread, false the
// one that writes inside put. What the two promise in common is tested here, and the few places
// where they differ ask GetParam().
class SaveQueueTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The process id and the parameter are part of the name, so test processes running side by
        // side do not share a folder.
        dir_ = fs::temp_directory_path() /
               ("ringhop-queue-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        // Clears what a broken-off run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (GetParam()) {
            queue_ = std::make_unique<services::ThreadedSaveQueue>();
        } else {
            queue_ = std::make_unique<services::DirectSaveQueue>();
        }
    }
    void TearDown() override {
        // The queue goes first, because it writes what is still waiting when it is destroyed and
        // needs the folder for that.
        queue_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<services::SaveQueue> queue_;
};

}  // namespace

// File a is put 501 times and b at every hundredth step, 6 times, which makes 507 puts in all.
TEST_P(SaveQueueTest, TheNewestBytesOfABurstReachTheFile) {
    const std::string a = (dir_ / "a.dat").string();
    const std::string b = (dir_ / "b.dat").string();
    for (int i = 0; i <= 500; ++i) {
        queue_->put(a, bytes("coin " + std::to_string(i)));
        // Goes from 600 bytes down to 100, so any tail left over from a longer earlier save would
        // show in the file.
        if (i % 100 == 0) queue_->put(b, bytes(std::string(static_cast<size_t>(600 - i), 'b')));  // shrinking
    }
    // The threaded queue may still be holding the burst. Only after this can the files and the
    // count of writes be relied on.
    queue_->flush();
    EXPECT_EQ(text(a), "coin 500");
    EXPECT_EQ(text(b), std::string(100, 'b'));
    if (GetParam()) {
        // Two writes would do for two files. The bound leaves room for a slow machine, where the
        // burst can spread over several gathering periods.
        EXPECT_LE(queue_->writes(), 6u);  // the burst gathered, not 507 writes
    } else {
        EXPECT_EQ(queue_->writes(), 507u);  // every put, at once
    }
    EXPECT_TRUE(queue_->problems().empty());
}

TEST_P(SaveQueueTest, AFailingPathIsNamedUntilItTakesAWriteAgain) {
    const std::string good = (dir_ / "good.dat").string();
    const std::string blocked = (dir_ / "blocked.dat").string();
    // A folder with something in it stands where the file should go, so saving to that path fails
    // while the one beside it works.
    fs::create_directories(dir_ / "blocked.dat" / "in the way");
    queue_->put(good, bytes("fine"));
    queue_->put(blocked, bytes("lost?"));
    queue_->flush();
    // One path's failure must not be laid on another.
    EXPECT_TRUE(queue_->problem(good).empty());
    EXPECT_NE(queue_->problem(blocked).find("folder"), std::string::npos) << queue_->problem(blocked);
    // Fatal, as the next line reads the first element.
    ASSERT_EQ(queue_->problems().size(), 1u);
    EXPECT_EQ(queue_->problems()[0].path, blocked);

    fs::remove_all(dir_ / "blocked.dat");
    queue_->put(blocked, bytes("now"));
    queue_->flush();
    // The successful write alone clears the problem; nothing else has to be called.
    EXPECT_TRUE(queue_->problems().empty());
    EXPECT_EQ(text(blocked), "now");
}

TEST_P(SaveQueueTest, WhatIsLeftIsWrittenWhenTheQueueGoes) {
    const std::string a = (dir_ / "a.dat").string();
    queue_->put(a, bytes("last words"));
    // Destroyed without a flush, so the threaded queue has to write the waiting bytes before its
    // thread ends. The direct queue had written them in put.
    queue_.reset();
    EXPECT_EQ(text(a), "last words");
}

// Covers every TEST_P of the fixture, including the one defined further down. The names replace
// the plain 0 and 1 in the test output.
INSTANTIATE_TEST_SUITE_P(BothQueues, SaveQueueTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "threaded" : "direct"; });

namespace {

// The system's disk, noting the order in which fresh copies are made.
class RecordingDisk final : public safefile::Disk {
public:
    // Bare file names in the order of creation. The threaded queue fills this from its own thread,
    // so the test reads it only once that queue is gone.
    std::vector<std::string> created;
    int create(const std::string& path) override {
        // Noted before the real call, so an attempt that fails is listed as well.
        created.push_back(fs::path(path).filename().string());
        return safefile::systemDisk().create(path);
    }
    // Everything from here on goes straight to the real disk, so the files can be read back
    // afterwards.
    bool write(int h, std::span<const uint8_t> b) override { return safefile::systemDisk().write(h, b); }
    bool syncData(int h) override { return safefile::systemDisk().syncData(h); }
    bool close(int h) override { return safefile::systemDisk().close(h); }
    bool exchange(const std::string& a, const std::string& b) override { return safefile::systemDisk().exchange(a, b); }
    bool rename(const std::string& a, const std::string& b) override { return safefile::systemDisk().rename(a, b); }
    bool remove(const std::string& p) override { return safefile::systemDisk().remove(p); }
    bool syncFolder(const std::string& f) override { return safefile::systemDisk().syncFolder(f); }
    safefile::Kind kind(const std::string& p) override { return safefile::systemDisk().kind(p); }
    safefile::ReadStatus read(const std::string& p, std::vector<uint8_t>& b, std::string& e, size_t m) override {
        return safefile::systemDisk().read(p, b, e, m);
    }
    std::vector<std::string> list(const std::string& f) override { return safefile::systemDisk().list(f); }
};

}  // namespace

TEST(ThreadedSaveQueue, FilesReachTheDiskInTheOrderOfTheirLastSaves) {
    const fs::path dir = fs::temp_directory_path() / ("ringhop-queue-order-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Declared outside the block below, because the queue uses it until its own destructor has
    // finished.
    RecordingDisk disk;
    {
        // The 50 ms gathering time lets the four puts fall into one burst.
        services::ThreadedSaveQueue queue(std::chrono::milliseconds(50), disk);
        // A claim saved, then the wallet, then the claim list again, then the wallet again: in one
        // burst, so one write each, the claims' before the wallet's.
        queue.put((dir / "zz_claims.dat").string(), bytes("claim 1"));
        queue.put((dir / "aa_wallet.dat").string(), bytes("paid 1"));
        queue.put((dir / "zz_claims.dat").string(), bytes("claim 2"));
        queue.put((dir / "aa_wallet.dat").string(), bytes("paid 2"));
        queue.flush();
    }
    // Two creations for four puts, claims first. The names sort the other way round, so a queue
    // that wrote in alphabetical order would fail here.
    EXPECT_EQ(disk.created, (std::vector<std::string>{"zz_claims.dat.new", "aa_wallet.dat.new"}));
    EXPECT_EQ(text(dir / "aa_wallet.dat"), "paid 2");
    fs::remove_all(dir);
}

namespace {

// The system's disk, but one whose writes fail as a full disk's do.
class FullDisk final : public safefile::Disk {
public:
    // Set before a queue is given the disk, so the queue's thread never sees it change.
    int errorCode = ENOSPC;
    int create(const std::string& path) override { return safefile::systemDisk().create(path); }
    // Creating the file still works and only writing fails, as happens when space runs out. The
    // reason travels in errno, so it is set right before returning.
    bool write(int, std::span<const uint8_t>) override {
        errno = errorCode;
        return false;
    }
    bool syncData(int h) override { return safefile::systemDisk().syncData(h); }
    bool close(int h) override { return safefile::systemDisk().close(h); }
    bool exchange(const std::string& a, const std::string& b) override { return safefile::systemDisk().exchange(a, b); }
    bool rename(const std::string& a, const std::string& b) override { return safefile::systemDisk().rename(a, b); }
    bool remove(const std::string& p) override { return safefile::systemDisk().remove(p); }
    bool syncFolder(const std::string& f) override { return safefile::systemDisk().syncFolder(f); }
    safefile::Kind kind(const std::string& p) override { return safefile::systemDisk().kind(p); }
    safefile::ReadStatus read(const std::string& p, std::vector<uint8_t>& b, std::string& e, size_t m) override {
        return safefile::systemDisk().read(p, b, e, m);
    }
    std::vector<std::string> list(const std::string& f) override { return safefile::systemDisk().list(f); }
};

// The lines without their ends, including a last one that has no line break. A missing file gives
// none.
std::vector<std::string> linesOf(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(SaveQueue, ASaveThatFailsForLackOfSpaceStopsTheLogAndNoOtherFailureDoes) {
    struct Case {
        const char* name;
        int errorCode;
        bool threaded;
        // Whether the log is expected to stop after the failed save.
        bool yields;
    };
    // Running over a quota counts as lack of space just as a full disk does. The I/O error fails
    // the save too but must leave the log running.
    const Case cases[] = {
        {"no space, written at once", ENOSPC, false, true},
        {"no space, written on the queue's thread", ENOSPC, true, true},
        {"over the quota", EDQUOT, true, true},
        {"an I/O error", EIO, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::temp_directory_path() / ("ringhop-queue-full-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::Log::holdForFile();
        std::string why;
        ASSERT_TRUE(engine::Log::keepFile((dir / "ringhop.log").string(), why)) << why;
        // Comes before the queue so that it is destroyed after it, even when a fatal assertion
        // leaves the test early.
        FullDisk disk;
        disk.errorCode = c.errorCode;
        std::unique_ptr<services::SaveQueue> queue;
        if (c.threaded)
            queue = std::make_unique<services::ThreadedSaveQueue>(std::chrono::milliseconds(10), disk);
        else
            queue = std::make_unique<services::DirectSaveQueue>(disk);
        queue->put((dir / "ccs_test_v1.dat").string(), bytes("coins"));
        // The threaded queue fails on its own thread, so the test waits for that before asking
        // about the problem or writing to the log.
        queue->flush();
        EXPECT_FALSE(queue->problem((dir / "ccs_test_v1.dat").string()).empty());
        // If the log has stopped, this line never reaches the file and the notice about the failed
        // save stays last.
        engine::Log::info("after the failed save");
        engine::Log::flush();
        const std::vector<std::string> lines = linesOf(dir / "ringhop.log");
        ASSERT_FALSE(lines.empty());
        // Exactly one of the two texts is in the last line, decided by the kind of failure.
        EXPECT_EQ(lines.back().find("log: a save failed for lack of space") != std::string::npos, c.yields)
            << lines.back();
        EXPECT_EQ(lines.back().find("after the failed save") != std::string::npos, !c.yields) << lines.back();
        queue.reset();
        // The log is shared by the whole process, so its file is closed before the folder goes and
        // the next case opens one at the same path.
        engine::Log::closeFile();
        fs::remove_all(dir);
    }
}

TEST(ThreadedSaveQueue, BytesPutToFollowAFileReachTheDiskAfterItsLastSaveOfTheBurst) {
    const fs::path dir = fs::temp_directory_path() / ("ringhop-queue-after-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    RecordingDisk disk;
    {
        services::ThreadedSaveQueue queue(std::chrono::milliseconds(50), disk);
        // The record follows the wallet; the wallet saved again after it still goes first, and a
        // plain save made between them keeps its place.
        queue.put((dir / "wallet.dat").string(), bytes("paid 1"));
        // Names the wallet's path as the one to wait for. The link is to the file and not to the
        // save already waiting, so it also holds for the wallet's later save below.
        queue.putAfter((dir / "record").string(), bytes("owed 0"), (dir / "wallet.dat").string());
        queue.put((dir / "claims.dat").string(), bytes("claim"));
        // Moves the wallet behind the claims, since a file's place is that of its last save. The
        // record moves with it, giving claims, wallet, record.
        queue.put((dir / "wallet.dat").string(), bytes("paid 2"));
        queue.flush();
        // Following a file written in an earlier burst: written at once.
        queue.putAfter((dir / "record").string(), bytes("owed 1"), (dir / "wallet.dat").string());
        queue.flush();
        EXPECT_TRUE(queue.problems().empty());
        // Three files in the first burst and the record alone in the second.
        EXPECT_EQ(queue.writes(), 4u);
    }
    EXPECT_EQ(disk.created, (std::vector<std::string>{"claims.dat.new", "wallet.dat.new", "record.new", "record.new"}));
    EXPECT_EQ(text(dir / "record"), "owed 1");
    fs::remove_all(dir);
}

// A record saying a debt is settled must not reach the disk when the wallet that paid it did not,
// so the follower is dropped along with the failed save.
TEST_P(SaveQueueTest, BytesThatFollowAFailedSaveAreNotWrittenAndTheFileKeepsWhatItHeld) {
    const std::string wallet = (dir_ / "wallet.dat").string();
    const std::string record = (dir_ / "record").string();
    // Gives the record earlier contents, so the test can tell a skipped write from an empty or
    // damaged file.
    queue_->put(record, bytes("owed 30"));
    queue_->flush();
    fs::create_directories(dir_ / "wallet.dat" / "in the way");
    // In one burst, and after the wallet's failure is known.
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "failure known" : "same burst");
        queue_->put(wallet, bytes("paid"));
        // With this flush the wallet has already failed when the follower arrives; without it, the
        // threaded queue meets both in one burst.
        if (known) queue_->flush();
        queue_->putAfter(record, bytes("owed 0"), wallet);
        queue_->flush();
        EXPECT_EQ(text(record), "owed 30");
        EXPECT_TRUE(queue_->problem(record).empty());  // nothing went wrong with the record itself
        EXPECT_FALSE(queue_->problem(wallet).empty());
    }
    // Once the wallet takes a write, so does what follows it.
    fs::remove_all(dir_ / "wallet.dat");
    // The wallet's new save lifts its earlier failure within the same burst, so the follower is
    // let through without a flush between them.
    queue_->put(wallet, bytes("paid"));
    queue_->putAfter(record, bytes("owed 0"), wallet);
    queue_->flush();
    EXPECT_EQ(text(record), "owed 0");
    EXPECT_TRUE(queue_->problems().empty());
}
