// The record store: first start, damaged files kept aside, write-through saves that never leave a
// damaged file behind, and the log lines the game shows.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "platform/core/Log.h"
#include "platform/nrbf/NrbfWriter.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before the caller's next line.
void put(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, because a directory is listed in no fixed order; the tests compare whole lists and pick
// copies by index.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test an empty folder of its own and captures the log for its whole length. Tests
// clear the log when they want to count only what follows.
class LocalDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep runs at the same time, and tests within
        // one run, apart.
        dir_ = fs::temp_directory_path() / ("ringhop-db-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string root() const { return dir_.string(); }
    fs::path file(const char* name) const { return dir_ / name; }

    // Finds the copies set aside for every file in the folder, not just for one save, as full
    // paths in the order of their names.
    std::vector<fs::path> corruptCopies() const {
        std::vector<fs::path> out;
        for (const fs::path& e : entries(dir_)) {
            if (e.string().find(".corrupt-") != std::string::npos) out.push_back(dir_ / e);
        }
        return out;
    }

    fs::path dir_;
    engine::LogCapture log_;
};

}  // namespace

TEST_F(LocalDatabaseTest, FirstStartWritesTheDefaultRecord) {
    LocalDatabase<CoinStore> coins;
    // The name brings its own slash and is appended to the root as it is.
    coins.Initialize(root(), "/ccs_test_v1.dat");
    ASSERT_TRUE(coins.store);
    EXPECT_EQ(coins.store->coin, 50);
    EXPECT_EQ(coins.path(), root() + "/ccs_test_v1.dat");
    ASSERT_EQ(log_.lines().size(), 2u);
    EXPECT_EQ(log_.lines()[0].text, coins.path());
    EXPECT_EQ(log_.lines()[1].text, "data written");
    // The default is read from disk straight after Initialize with no Flush, so a first start must
    // have finished its write by the time it returns.
    EXPECT_EQ(bytesOf(coins.path()), nrbf::write(toNrbf(CoinStore{})));

    // A second store on the same path stands in for a restart: it has to read the file, and it
    // logs one line instead of two.
    LocalDatabase<CoinStore> again;
    log_.clear();
    again.Initialize(root(), "/ccs_test_v1.dat");
    EXPECT_EQ(again.store->coin, 50);
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0].text, "Data read from " + coins.path());
}

TEST_F(LocalDatabaseTest, WriteThroughSavesSurviveARestart) {
    LocalDatabase<CoinStore> coins;
    coins.Initialize(root(), "/ccs_test_v1.dat");
    // Each save waited for, so each reaches the disk; a burst would be gathered into its last.
    for (int i = 0; i < 25; ++i) {
        // 25 saves of one coin each lead from the default 50 to 75, and the spare is left one save
        // behind, at 74.
        coins.store->coin += 1;
        ASSERT_TRUE(coins.SaveData());
        ASSERT_TRUE(coins.Flush());
    }
    LocalDatabase<CoinStore> next;
    next.Initialize(root(), "/ccs_test_v1.dat");
    EXPECT_EQ(next.store->coin, 75);
    // The file and its spare, which holds the save before the last one; nothing else piles up.
    EXPECT_EQ(entries(dir_), (std::vector<fs::path>{"ccs_test_v1.dat", "ccs_test_v1.dat.tmp"}));
    CoinStore previous;
    std::string error;
    ASSERT_EQ(recordfile::readRecord(coins.path() + ".tmp", previous, error), recordfile::ReadStatus::Read) << error;
    EXPECT_EQ(previous.coin, 74);
}

TEST_F(LocalDatabaseTest, DamagedFilesAreKeptAsideAndReplacedByTheDefault) {
    const std::vector<uint8_t> good = nrbf::write(toNrbf(CoinStore{321}));
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // A whole, valid stream of another record type counts as damage too: being readable is not
    // enough, it must be the record asked for.
    std::vector<Case> cases = {{"zero bytes", {}}, {"another record", nrbf::write(toNrbf(LastLevel{4, 5}))}};
    // Cuts the record after each length from one byte up to two short of the whole; a record of
    // 100 bytes would give cuts at 1 to 98.
    for (size_t cut = 1; cut + 1 < good.size(); ++cut) {
        cases.push_back({"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    // The fixed seed gives the same noise on each run, so a failure can be repeated by its case
    // name.
    std::mt19937 random(7);
    for (int i = 0; i < 10; ++i) {
        std::vector<uint8_t> noise(1 + random() % 300);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
        cases.push_back({"random bytes " + std::to_string(i), noise});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, or the copies and the spare of an earlier one would
        // change the counts below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        put(file("ccs_test_v1.dat"), c.bytes);
        log_.clear();

        LocalDatabase<CoinStore> coins;
        coins.Initialize(root(), "/ccs_test_v1.dat");

        ASSERT_TRUE(coins.store);
        EXPECT_EQ(coins.store->coin, 50);
        // Exactly one error line, and an ASSERT, since the search below dereferences the line it
        // finds.
        ASSERT_EQ(log_.count(engine::LogLevel::Error), 1);
        const std::vector<fs::path> copies = corruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(bytesOf(copies[0]), c.bytes);  // the damaged bytes are all still there
        const auto error = std::find_if(log_.lines().begin(), log_.lines().end(),
                                        [](const auto& l) { return l.level == engine::LogLevel::Error; });
        // The one line has to name both the copy that was kept and the save it came from, so that
        // a player can find the old bytes.
        EXPECT_NE(error->text.find(copies[0].string()), std::string::npos) << error->text;
        EXPECT_NE(error->text.find(coins.path() + ": "), std::string::npos) << error->text;
        EXPECT_TRUE(log_.contains("data written"));
        EXPECT_EQ(bytesOf(coins.path()), nrbf::write(toNrbf(CoinStore{})));
    }
}

TEST_F(LocalDatabaseTest, EachRejectedStartKeepsItsOwnCopy) {
    for (int i = 0; i < 3; ++i) {
        // The last byte differs so that each start rejects other content. The three starts can
        // fall within one second, so a copy's name can't rest on a time in seconds alone.
        put(file("ccs_test_v1.dat"), {0x00, 0x01, static_cast<uint8_t>(i)});
        LocalDatabase<CoinStore> coins;
        coins.Initialize(root(), "/ccs_test_v1.dat");
    }
    EXPECT_EQ(corruptCopies().size(), 3u);
}

TEST_F(LocalDatabaseTest, TrailingBytesAfterTheEndRecordAreIgnored) {
    std::vector<uint8_t> bytes = nrbf::write(toNrbf(CoinStore{999}));
    // These bytes follow a complete stream, so a reader that went on past its end would meet them
    // and reject the file.
    bytes.insert(bytes.end(), {0x06, 0x99, 0x00, 0x0b, 0x0b});
    put(file("ccs_test_v1.dat"), bytes);
    LocalDatabase<CoinStore> coins;
    coins.Initialize(root(), "/ccs_test_v1.dat");
    EXPECT_EQ(coins.store->coin, 999);
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(corruptCopies().empty());
}

TEST_F(LocalDatabaseTest, AShorterRecordAfterALongerOneReadsBackRight) {
    LocalDatabase<KVStore<ItemType, std::string>> active;
    active.Initialize(root(), "/at_test_v1.dat");
    active.store->Update(ItemType::BallSkin, "basketballBall");
    ASSERT_TRUE(active.SaveData());
    // The second name is shorter, so writing over the old bytes without cutting the file would
    // leave the tail of the first behind.
    active.store->Update(ItemType::BallSkin, "redBall");
    ASSERT_TRUE(active.SaveData());

    LocalDatabase<KVStore<ItemType, std::string>> next;
    // No Flush comes before this, so opening the path has to see a save that was only handed over
    // by a store that is still alive.
    next.Initialize(root(), "/at_test_v1.dat");
    EXPECT_EQ(next.store->Get(ItemType::BallSkin), "redBall");
    EXPECT_EQ(next.store->dict.size(), 1u);
}

TEST_F(LocalDatabaseTest, ResetDataWritesAndUsesTheDefault) {
    LocalDatabase<Challenges> challenges;
    challenges.Initialize(root(), "/chlngs_test_v1.dat");
    challenges.store->list = {"chl1", "chl2"};
    ASSERT_TRUE(challenges.SaveData());
    // Reset changes the record in memory and on disk; the store opened below checks the second
    // half.
    ASSERT_TRUE(challenges.ResetData());
    EXPECT_TRUE(challenges.store->list.empty());
    LocalDatabase<Challenges> next;
    next.Initialize(root(), "/chlngs_test_v1.dat");
    EXPECT_TRUE(next.store->list.empty());
}

TEST_F(LocalDatabaseTest, LoadDataKeepsTheRecordWhenTheFileIsGoneOrDamaged) {
    LocalDatabase<LastLevel> last;
    last.Initialize(root(), "/lls_test_v1.dat");
    last.store->levelId = 12;
    ASSERT_TRUE(last.SaveData());

    fs::remove(last.path());
    // With the file gone, loading again keeps the 12 and does not fall back to a default record,
    // as a first start would.
    last.LoadData();
    EXPECT_EQ(last.store->levelId, 12);

    put(last.path(), {0x00, 0x01});
    log_.clear();
    last.LoadData();
    EXPECT_EQ(last.store->levelId, 12);
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);

    // A good file replaces the whole record, which is why both fields are checked.
    put(last.path(), nrbf::write(toNrbf(LastLevel{30, 40})));
    last.LoadData();
    EXPECT_EQ(last.store->levelId, 30);
    EXPECT_EQ(last.store->endlessScore, 40);
}

TEST_F(LocalDatabaseTest, APathThatCannotBeSavedToIsReportedOnceAndNeverAsSaved) {
    // Places a save cannot go, even for root: a folder below a regular file, a folder where the
    // file belongs, a folder where the fresh copy is written.
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> make;  // returns the root to open the store in
    };
    const std::vector<Case> cases = {
        {"folder below a file",
         [](const fs::path& d) {
             put(d / "plain", {1});
             return (d / "plain" / "saves").string();
         }},
        {"a folder at the save's name",
         [](const fs::path& d) {
             fs::create_directories(d / "ccs_test_v1.dat" / "inside");
             return d.string();
         }},
        {"a folder at the fresh copy's name",
         [](const fs::path& d) {
             fs::create_directories(d / "ccs_test_v1.dat.new" / "inside");
             return d.string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The root comes from the case, because the first one opens its store below a regular file
        // and not in the test's folder.
        const std::string where = c.make(dir_);
        log_.clear();
        LocalDatabase<CoinStore> coins;
        coins.Initialize(where, "/ccs_test_v1.dat");
        ASSERT_TRUE(coins.store);
        EXPECT_EQ(coins.store->coin, 50);
        // Initialize has already failed to write here, so each save reports its own failure at
        // once, with a text, instead of being handed over.
        for (int coin : {77, 78, 79}) {
            coins.store->coin = coin;
            const SaveResult saved = coins.SaveData();
            EXPECT_FALSE(saved);
            EXPECT_FALSE(saved.error.empty());
            EXPECT_EQ(coins.store->coin, coin);  // play goes on with the record in memory
        }
        EXPECT_FALSE(coins.Flush());
        EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);  // once, however many saves fail
        EXPECT_FALSE(log_.contains("data written"));
    }
}

TEST_F(LocalDatabaseTest, APathThatTakesWritesAgainIsSavedAndReportedAgainWhenItFails) {
    LocalDatabase<CoinStore> coins;
    coins.Initialize(root(), "/ccs_test_v1.dat");
    fs::remove(file("ccs_test_v1.dat"));
    // The folder holds another one, so neither a rename onto its name nor a plain removal of an
    // empty folder can clear the way.
    fs::create_directories(dir_ / "ccs_test_v1.dat" / "in the way");
    coins.store->coin = 60;
    static_cast<void>(coins.SaveData());  // handed over: the store knew the path to take writes
    // The failure of a save that was handed over shows up here. From then on SaveData itself
    // reports it, as the next line checks.
    EXPECT_FALSE(coins.Flush());
    EXPECT_FALSE(coins.SaveData());
    // The two failed calls share one error line. The log isn't cleared in this test, so the count
    // at the end includes this one.
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);

    fs::remove_all(dir_ / "ccs_test_v1.dat");
    coins.store->coin = 61;
    // The store tries the path again on each save, so it recovers without being opened anew once
    // the folder is gone.
    EXPECT_TRUE(coins.SaveData());
    EXPECT_TRUE(coins.Flush());
    LocalDatabase<CoinStore> next;
    next.Initialize(root(), "/ccs_test_v1.dat");
    EXPECT_EQ(next.store->coin, 61);

    fs::remove(file("ccs_test_v1.dat"));
    fs::create_directories(dir_ / "ccs_test_v1.dat" / "in the way");
    static_cast<void>(coins.SaveData());
    EXPECT_FALSE(coins.Flush());
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 2);  // a new failure after a success is new news
}

TEST_F(LocalDatabaseTest, AWriteThatFailsHalfwayLeavesThePreviousFileWhole) {
    LocalDatabase<Challenges> challenges;
    challenges.Initialize(root(), "/chlngs_test_v1.dat");
    challenges.store->list = {"chl1"};
    ASSERT_TRUE(challenges.SaveData());
    // The file must be complete on disk before its bytes are taken for comparison, and before the
    // limit below takes effect.
    ASSERT_TRUE(challenges.Flush());
    const std::vector<uint8_t> before = bytesOf(challenges.path());

    // Cap the file size below the new stream, so the write stops part way (as a full disk would).
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises this signal, which ends the process by default.
    // Ignored, it lets the write fail with an error the store can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards. Until it is
    // restored the checks are EXPECTs: a failed ASSERT would return and leave the limit on for
    // later tests.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    log_.clear();
    challenges.store->list = {"chl1", "chl2", "chl3", "chl4", "chl5"};
    static_cast<void>(challenges.SaveData());  // handed over; the write fails on its way
    EXPECT_FALSE(challenges.Flush());
    // Once the failure is known, a save waits for its write and says so; none claims success.
    log_.clear();
    challenges.store->list.push_back("chl6");
    EXPECT_FALSE(challenges.SaveData());
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);  // the failure was reported already
    EXPECT_FALSE(log_.contains("data written"));
    // The old file is byte for byte what it was, so the new stream can't have been written over it
    // in place.
    EXPECT_EQ(bytesOf(challenges.path()), before);
    EXPECT_EQ(challenges.store->list.size(), 6u);  // the record in memory is not rolled back

    LocalDatabase<Challenges> next;
    next.Initialize(root(), "/chlngs_test_v1.dat");
    // A restart gets the last save that was completed, with one entry, although the record in
    // memory had grown to six.
    EXPECT_EQ(next.store->list, std::vector<std::string>{"chl1"});
}

TEST_F(LocalDatabaseTest, MonoFilesLoadThroughTheStore) {
    // The stream comes from a stored file and not from an encoder called here, so this checks
    // reading apart from writing.
    fs::copy_file(std::string(RINGHOP_TEST_DIR) + "/data/fixtures/owned_all.dat", file("osi_test_v1.dat"));
    LocalDatabase<KVStore<std::string, bool>> owned;
    owned.Initialize(root(), "/osi_test_v1.dat");
    EXPECT_EQ(owned.store->dict.size(), 9u);
    EXPECT_TRUE(owned.store->Get("basketballBall"));
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
}

namespace {

using Active = KVStore<ItemType, std::string>;

// Opening a FIFO for reading normally waits until somebody writes to it, which makes it a good
// test for a start that must not hang.
void fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0) << p; }

}  // namespace

TEST_F(LocalDatabaseTest, HostileEntriesAroundTheSaveNeitherHangNorLoseAnything) {
    // The two flags split the cases: something other than a file at the save's own name blocks
    // saving and stays, while trouble at the spare, at the fresh copy or from a dangling link
    // doesn't stop a save.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool saves;             // a save gets through
        bool keepsWhatIsThere;  // the thing at the save's name is left as it was
    };
    const std::vector<Case> cases = {
        {"a FIFO at the save", [](const fs::path& d) { fifo(d / "ccs_test_v1.dat"); }, false, true},
        {"a folder at the save", [](const fs::path& d) { fs::create_directories(d / "ccs_test_v1.dat" / "x"); }, false,
         true},
        {"a FIFO at the spare", [](const fs::path& d) { fifo(d / "ccs_test_v1.dat.tmp"); }, true, false},
        {"a FIFO at the fresh copy", [](const fs::path& d) { fifo(d / "ccs_test_v1.dat.new"); }, true, false},
        {"a dangling link at the spare",
         [](const fs::path& d) { fs::create_symlink(d / "nowhere" / "file", d / "ccs_test_v1.dat.tmp"); }, true, false},
        {"a dangling link at the save",
         [](const fs::path& d) { fs::create_symlink(d / "nowhere" / "file", d / "ccs_test_v1.dat"); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(dir_);
        log_.clear();
        LocalDatabase<CoinStore> coins;
        coins.Initialize(root(), "/ccs_test_v1.dat");  // returns: nothing waits on a FIFO
        ASSERT_TRUE(coins.store);
        coins.store->coin = 321;
        // A save refused at once makes the Flush unnecessary, and one that was handed over counts
        // only when its Flush succeeds too.
        const bool saved = static_cast<bool>(coins.SaveData()) && static_cast<bool>(coins.Flush());
        EXPECT_EQ(saved, c.saves);
        // Something that isn't a regular file is not taken for a damaged save, so nothing is moved
        // to a copy.
        EXPECT_TRUE(corruptCopies().empty());
        if (c.keepsWhatIsThere) {
            EXPECT_FALSE(fs::is_regular_file(file("ccs_test_v1.dat")));
            EXPECT_GE(log_.count(engine::LogLevel::Error), 1);
        } else {
            // Reading the value back through a second store shows that the save can be found under
            // its usual name, whatever stood around it before.
            LocalDatabase<CoinStore> next;
            next.Initialize(root(), "/ccs_test_v1.dat");
            EXPECT_EQ(next.store->coin, 321);
        }
    }
}

TEST_F(LocalDatabaseTest, ADamagedSaveIsRecoveredFromAGoodSpareAndMovedAside) {
    // The save and its spare hold 400 and 399, so the number loaded tells where it came from, and
    // 50 means that neither was used.
    const std::vector<uint8_t> good = nrbf::write(toNrbf(CoinStore{400}));
    const std::vector<uint8_t> spare = nrbf::write(toNrbf(CoinStore{399}));
    struct Case {
        const char* name;
        std::vector<uint8_t> main;
        std::optional<std::vector<uint8_t>> spare;
        int expected;
    };
    const std::vector<Case> cases = {
        {"zeros, as a power cut once left it", std::vector<uint8_t>(good.size(), 0), spare, 399},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 20), spare, 399},
        {"zero bytes", {}, spare, 399},
        {"zeros and a zeroed spare", std::vector<uint8_t>(good.size(), 0), std::vector<uint8_t>(spare.size(), 0), 50},
        {"zeros and no spare", std::vector<uint8_t>(good.size(), 0), std::nullopt, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        put(file("ccs_test_v1.dat"), c.main);
        if (c.spare) put(file("ccs_test_v1.dat.tmp"), *c.spare);
        struct stat before {};
        // The inode is noted before the start, to tell later whether the file was renamed or its
        // bytes copied to a new one.
        ASSERT_EQ(::stat(file("ccs_test_v1.dat").c_str(), &before), 0);
        log_.clear();
        LocalDatabase<CoinStore> coins;
        coins.Initialize(root(), "/ccs_test_v1.dat");
        EXPECT_EQ(coins.store->coin, c.expected);
        // One line, even when the save and its spare are both unusable.
        EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);
        EXPECT_EQ(log_.contains("recovered from " + coins.path() + ".tmp"), c.expected != 50);
        std::vector<fs::path> copies = corruptCopies();
        // A spare that could not be used either is kept aside too, never written over.
        const bool badSpare = c.spare && c.expected == 50;
        ASSERT_EQ(copies.size(), badSpare ? 2u : 1u);
        if (badSpare) {
            // The list is sorted by name and "corrupt" comes before "tmp", so the save's copy is
            // first and the spare's second. Taking the last one off leaves the save's own copy for
            // the checks below.
            ASSERT_TRUE(copies[1].filename().string().starts_with("ccs_test_v1.dat.tmp.corrupt-")) << copies[1];
            EXPECT_EQ(bytesOf(copies[1]), *c.spare);
            copies.pop_back();
        }
        EXPECT_EQ(bytesOf(copies[0]), c.main);
        struct stat kept {};
        ASSERT_EQ(::stat(copies[0].c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, before.st_ino);  // moved, not copied
        // The recovery or the default must also have reached the disk: the next start gets the
        // same number.
        LocalDatabase<CoinStore> next;
        next.Initialize(root(), "/ccs_test_v1.dat");
        EXPECT_EQ(next.store->coin, c.expected);
    }
}

TEST_F(LocalDatabaseTest, AMissingSaveIsRecoveredFromAGoodSpareAndAnUnusableSpareIsKeptAside) {
    const std::vector<uint8_t> spare = nrbf::write(toNrbf(CoinStore{1076}));
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> spare;
        int expected;
        int errors;
    };
    const std::vector<Case> cases = {
        {"a good spare", spare, 1076, 1},
        {"a spare of zeros", std::vector<uint8_t>(spare.size(), 0), 50, 1},
        {"a spare cut short", std::vector<uint8_t>(spare.begin(), spare.begin() + 30), 50, 1},
        {"no spare: a first start", std::nullopt, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The save itself is not written in any case, so the spare alone decides what the start
        // finds.
        if (c.spare) put(file("ccs_test_v1.dat.tmp"), *c.spare);
        log_.clear();
        LocalDatabase<CoinStore> coins;
        coins.Initialize(root(), "/ccs_test_v1.dat");
        EXPECT_EQ(coins.store->coin, c.expected);
        // Recovering from a good spare still counts as one error, since the save it stands in for
        // is lost. Only a folder with neither file is a first start and stays quiet.
        EXPECT_EQ(log_.count(engine::LogLevel::Error), c.errors);
        EXPECT_EQ(
            log_.contains(coins.path() + " is missing; the save before it was recovered from " + coins.path() + ".tmp"),
            c.expected == 1076);
        // A run's worth of saves: the file before each becomes the spare.
        for (int coin = 1; coin <= 3; ++coin) {
            // Three saves take 1076 to 1079 or 50 to 53. They also move files into the spare's
            // place, so an unusable spare that had not been set aside would be overwritten by now.
            coins.store->coin += 1;
            ASSERT_TRUE(coins.SaveData());
        }
        ASSERT_TRUE(coins.Flush());
        const std::vector<fs::path> copies = corruptCopies();
        if (c.spare && c.expected == 50) {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(copies[0].filename().string().starts_with("ccs_test_v1.dat.tmp.corrupt-")) << copies[0];
            EXPECT_EQ(bytesOf(copies[0]), *c.spare);
            EXPECT_TRUE(log_.contains("its spare could not be used either"));
        } else {
            EXPECT_TRUE(copies.empty());
        }
        LocalDatabase<CoinStore> next;
        next.Initialize(root(), "/ccs_test_v1.dat");
        EXPECT_EQ(next.store->coin, c.expected + 3);
    }
}

TEST_F(LocalDatabaseTest, AtMostFiveDamagedCopiesAreKeptNewestFirst) {
    // Older copies of earlier starts, oldest first.
    const std::vector<std::string> older = {"20200101-000000", "20200101-000000-1", "20200101-000000-2",
                                            "20210101-000000", "20220101-000000",   "20230101-000000"};
    // Six copies are there already. The first three carry the same time and are told apart by a
    // number at the end, where the one without a number is the oldest.
    for (const std::string& stamp : older) put(file(("ccs_test_v1.dat.corrupt-" + stamp).c_str()), {1});
    put(file("other.dat.corrupt-20200101-000000"), {2});  // another file's copy is not this one's
    put(file("ccs_test_v1.dat"), {0x00, 0x01, 0x02});
    LocalDatabase<CoinStore> coins;
    coins.Initialize(root(), "/ccs_test_v1.dat");
    const std::vector<fs::path> copies = corruptCopies();
    std::vector<std::string> left;
    for (const fs::path& p : copies) left.push_back(p.filename().string());
    // The new copy makes seven for this file, and the two oldest go, which leaves five. The copy
    // of the other file is counted by the helper but not by the limit.
    ASSERT_EQ(left.size(), 6u);  // five of this file, one of the other
    EXPECT_TRUE(std::find(left.begin(), left.end(), "other.dat.corrupt-20200101-000000") != left.end());
    for (const char* gone : {"20200101-000000", "20200101-000000-1"}) {
        EXPECT_TRUE(std::find(left.begin(), left.end(), "ccs_test_v1.dat.corrupt-" + std::string(gone)) == left.end())
            << gone;
    }
    // The cut runs between copies with the same time: the third of them is kept although the first
    // two are gone.
    EXPECT_TRUE(std::find(left.begin(), left.end(), "ccs_test_v1.dat.corrupt-20200101-000000-2") != left.end());
    // This start's copy is among them: the newest.
    EXPECT_TRUE(
        std::any_of(left.begin(), left.end(), [](const std::string& n) { return n > "ccs_test_v1.dat.corrupt-2024"; }));
}

TEST_F(LocalDatabaseTest, ASparseGiantSaveIsMovedAsideWithoutBeingRead) {
    { std::ofstream make(file("ccs_test_v1.dat")); }
    // Growing the file this way makes it large in length without writing data, so the test costs
    // little disk space on a file system with holes.
    fs::resize_file(file("ccs_test_v1.dat"), 1ull << 30);  // 1 GiB of holes
    LocalDatabase<CoinStore> coins;
    coins.Initialize(root(), "/ccs_test_v1.dat");
    EXPECT_EQ(coins.store->coin, 50);
    const std::vector<fs::path> copies = corruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(fs::file_size(copies[0]), 1ull << 30);
    struct stat info {};
    ASSERT_EQ(::stat(copies[0].c_str(), &info), 0);
    // Blocks are counted in units of 512 bytes, so less than 1 MiB is in use for a length of 1
    // GiB. A copy made by writing the bytes would use far more.
    EXPECT_LT(info.st_blocks * 512, 1u << 20);  // still holes: nothing was copied
    EXPECT_TRUE(log_.contains("larger than"));
}

TEST_F(LocalDatabaseTest, PartlyBadCollectionsKeepTheirGoodEntriesWithOneErrorLine) {
    // An active-item file as another writer might leave it: one good entry among bad ones.
    nrbf::Document doc;
    const nrbf::Record<Active>& format = recordFormat(Active{});
    nrbf::ClassObject* record = doc.makeObject(format.className(), kGameLibrary, 1);
    const nrbf::DictionaryType& dict = nrbf::Codec<OrderedMap<ItemType, std::string>>::dictionary();
    // Only the second pair is good. The others have a key value of 7, a null in place of the text,
    // a bare number instead of an enum as key, and a key that was used before; for that last one
    // the first entry wins.
    const std::vector<std::pair<nrbf::Value, nrbf::Value>> pairs = {
        {nrbf::makeEnum(doc, "ItemType", kGameLibrary, 7), doc.string("fromTheFuture")},
        {nrbf::makeEnum(doc, "ItemType", kGameLibrary, 0), doc.string("goldBall")},
        {nrbf::makeEnum(doc, "ItemType", kGameLibrary, 1), nrbf::Value()},
        {nrbf::Value::int32(0), doc.string("notAnItemType")},
        {nrbf::makeEnum(doc, "ItemType", kGameLibrary, 0), doc.string("again")},
    };
    record->members[0] = {"dict", nrbf::makeDictionary(doc, dict, pairs)};
    static constexpr nrbf::TypeInfo kDict[] = {nrbf::TypeInfo::object()};
    record->memberTypes = kDict;
    doc.root = nrbf::Value::object(record);
    // The document is built by hand because the game's own record type couldn't hold these
    // entries.
    put(file("at_test_v1.dat"), nrbf::write(doc));

    LocalDatabase<Active> active;
    active.Initialize(root(), "/at_test_v1.dat");
    ASSERT_EQ(active.store->dict.size(), 1u);
    EXPECT_EQ(active.store->Get(ItemType::BallSkin), "goldBall");
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);
    // Four of the five pairs are dropped and share one line, which gives their number.
    EXPECT_TRUE(log_.contains("left out 4 entries"));
    // A file that is usable in part is not treated as damaged, so it isn't moved aside.
    EXPECT_TRUE(corruptCopies().empty());

    // A long but honest ownership list reads whole: its limits follow its size.
    LocalDatabase<KVStore<std::string, bool>> owned;
    KVStore<std::string, bool> many;
    // 60000 entries go through the ordinary encoder, so a fixed limit on entries or bytes that was
    // set too low would show up as an error or a short list.
    for (int i = 0; i < 60000; ++i) many.Update("item" + std::to_string(i), true);
    put(file("osi_test_v1.dat"), encodeRecord(many));
    log_.clear();
    owned.Initialize(root(), "/osi_test_v1.dat");
    EXPECT_EQ(owned.store->dict.size(), 60000u);
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
}
