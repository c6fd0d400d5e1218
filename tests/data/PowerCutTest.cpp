// Power cuts while the six records are saved as fast as the game ever saves them: after each cut
// every record comes back whole, as one of its last saves. On a loop-mounted ext4 image cut with
// the file system's own shutdown (as a lost power supply leaves it: nothing more reaches the
// disk, the journal's last commits are lost), where the test may mount; and always on a disk that
// drops whatever was not flushed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "PowerCutDisk.h"
#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "platform/core/Log.h"
#include "platform/files/SaveQueue.h"
#include "platform/services/Locator.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;

// Six stores whose records all follow one counter, each in a form that shows a mix of two saves
// or a cut-off one.
struct Saves {
    LocalDatabase<CoinStore> coins;
    LocalDatabase<LastLevel> last;
    LocalDatabase<VSStat> tally;
    LocalDatabase<Challenges> challenges;
    LocalDatabase<Owned> owned;
    LocalDatabase<Active> active;

    explicit Saves(const std::string& root) {
        coins.Initialize(root, "/ccs_test_v1.dat");
        last.Initialize(root, "/lls_test_v1.dat");
        tally.Initialize(root, "/vss_test_v1.dat");
        challenges.Initialize(root, "/chlngs_test_v1.dat");
        owned.Initialize(root, "/osi_test_v1.dat");
        active.Initialize(root, "/at_test_v1.dat");
    }

    void save(int i) {
        coins.store->coin = i;
        *last.store = LastLevel{i, i};
        *tally.store = VSStat{i, i};
        challenges.store->list.assign(static_cast<size_t>(i % 6 + 1), std::to_string(i));
        owned.store->dict.clear();
        for (int k = 0; k <= i % 9; ++k) owned.store->dict.insert(std::to_string(i) + ":" + std::to_string(k), true);
        active.store->dict.clear();
        // Names that grow and shrink, so a save is often shorter than the one before it.
        active.store->dict.insert(ItemType::BallSkin,
                                  std::string(static_cast<size_t>(i % 20 + 1), static_cast<char>('a' + i % 26)));
        active.store->dict.insert(ItemType::TrailSkin, std::to_string(i));
        for (const SaveResult& r : {coins.SaveData(), last.SaveData(), tally.SaveData(), challenges.SaveData(),
                                    owned.SaveData(), active.SaveData()}) {
            static_cast<void>(r);  // after the cut every save fails, as it would
        }
    }
};

// The counter a record's bytes hold, or -1 when they are not a whole record of one save.
int counterOf(const std::string& name, std::span<const uint8_t> bytes) {
    nrbf::DecodeReport report;
    if (name == "/ccs_test_v1.dat") {
        CoinStore r;
        return decodeRecord(bytes, r, report) ? r.coin : -1;
    }
    if (name == "/lls_test_v1.dat") {
        LastLevel r;
        return decodeRecord(bytes, r, report) && r.levelId == r.endlessScore ? r.levelId : -1;
    }
    if (name == "/vss_test_v1.dat") {
        VSStat r;
        return decodeRecord(bytes, r, report) && r.vswin == r.vslost ? r.vswin : -1;
    }
    if (name == "/chlngs_test_v1.dat") {
        Challenges r;
        if (!decodeRecord(bytes, r, report)) return -1;
        if (r.list.empty()) return 0;  // the first start's default
        const int i = std::atoi(r.list[0].c_str());
        for (const std::string& id : r.list) {
            if (id != r.list[0]) return -1;
        }
        return static_cast<int>(r.list.size()) == i % 6 + 1 ? i : -1;
    }
    if (name == "/osi_test_v1.dat") {
        Owned r;
        if (!decodeRecord(bytes, r, report) || !report.dropped.empty()) return -1;
        if (r.dict.empty()) return 0;
        const std::string first = r.dict.begin()->first;
        const int i = std::atoi(first.substr(0, first.find(':')).c_str());
        if (static_cast<int>(r.dict.size()) != i % 9 + 1) return -1;
        for (int k = 0; k <= i % 9; ++k) {
            if (!r.IsExists(std::to_string(i) + ":" + std::to_string(k))) return -1;
        }
        return i;
    }
    Active r;
    if (!decodeRecord(bytes, r, report) || !report.dropped.empty()) return -1;
    if (r.dict.empty()) return 0;
    if (!r.IsExists(ItemType::TrailSkin) || !r.IsExists(ItemType::BallSkin)) return -1;
    const int i = std::atoi(r.Get(ItemType::TrailSkin).c_str());
    return r.Get(ItemType::BallSkin) == std::string(static_cast<size_t>(i % 20 + 1), static_cast<char>('a' + i % 26))
               ? i
               : -1;
}

int run(const std::string& command) {
    return std::system(("PATH=\"$PATH:/sbin:/usr/sbin\" " + command + " >/dev/null 2>&1").c_str());
}

// A file system that was just shut down can stay busy for a moment while the kernel lets go of
// its last files; try again a few times before calling it stuck.
bool unmount(const fs::path& mount) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (run("umount " + mount.string()) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The file system's own shutdown without flushing its journal: what a lost power supply leaves.
bool cutPower(const std::string& mount) {
    constexpr unsigned long kShutdown = 0x8004587d;  // EXT4_IOC_SHUTDOWN, _IOR('X', 125, __u32)
    constexpr uint32_t kNoLogFlush = 2;              // EXT4_GOING_FLAGS_NOLOGFLUSH
    const int fd = ::open(mount.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    uint32_t flags = kNoLogFlush;
    const bool ok = ::ioctl(fd, kShutdown, &flags) == 0;
    ::close(fd);
    return ok;
}

class PowerCut : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("ringhop-powercut-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        services::Locator::provideSaves(nullptr);
        if (mounted_) unmount(mount());
        fs::remove_all(dir_);
    }
    fs::path mount() const { return dir_ / "mnt"; }

    fs::path dir_;
    bool mounted_ = false;
    engine::LogCapture quiet_;
};

}  // namespace

TEST_F(PowerCut, LoopMountedExt4KeepsEveryRecordWholeAcrossTwentyCuts) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a loop image needs root";
    const fs::path image = dir_ / "disk.img";
    fs::create_directories(mount());
    if (run("truncate -s 64M " + image.string()) != 0 || run("mkfs.ext4 -q -F " + image.string()) != 0) {
        GTEST_SKIP() << "no mkfs.ext4 here";
    }
    if (run("mount -o loop " + image.string() + " " + mount().string()) != 0) {
        GTEST_SKIP() << "this machine does not let the test mount a loop image";
    }
    ASSERT_TRUE(unmount(mount()));

    std::mt19937 random(20240611);
    int damaged = 0;
    long puts = 0;
    const int cuts = 20;
    for (int cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        ASSERT_EQ(run("mount -o loop " + image.string() + " " + mount().string()), 0);
        mounted_ = true;
        const std::string root = (mount() / "data").string();
        fs::create_directories(root);
        std::vector<std::pair<Clock::time_point, int>> history;
        {
            // The writer's thread goes before the disk is unmounted, so nothing of it holds a file there.
            auto queue = std::make_unique<services::ThreadedSaveQueue>();
            services::Locator::provideSaves(queue.get());
            Saves saves(root);
            const int start = std::max(0, saves.coins.store->coin) + 1;
            const auto cutAfter = std::chrono::milliseconds(1000 + random() % 500);
            std::atomic<bool> gone{false};
            Clock::time_point cutAt;
            std::thread cutter([&] {
                std::this_thread::sleep_for(cutAfter);
                cutAt = Clock::now();
                EXPECT_TRUE(cutPower(mount().string()));
                gone = true;
            });
            for (int i = start; !gone; ++i) {
                saves.save(i);
                history.emplace_back(Clock::now(), i);
                ++puts;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            cutter.join();
            // What was put a second before the cut must have come through.
            int floor = 0;
            for (const auto& [when, i] : history) {
                if (when <= cutAt - std::chrono::seconds(1)) floor = i;
            }
            services::Locator::provideSaves(nullptr);
            queue.reset();
            ASSERT_TRUE(unmount(mount()));
            mounted_ = false;
            ASSERT_EQ(run("mount -o loop " + image.string() + " " + mount().string()), 0);
            mounted_ = true;
            for (std::string_view name : {"/ccs_test_v1.dat", "/lls_test_v1.dat", "/vss_test_v1.dat",
                                          "/chlngs_test_v1.dat", "/osi_test_v1.dat", "/at_test_v1.dat"}) {
                std::vector<uint8_t> bytes;
                std::string error;
                const auto status = safefile::readWhole(root + std::string(name), bytes, error);
                const int counter = status == safefile::ReadStatus::Read ? counterOf(std::string(name), bytes) : -1;
                const bool whole = counter >= 0 && counter <= history.back().second && counter >= floor;
                EXPECT_TRUE(whole) << name << " came back as " << counter << " (saved up to " << history.back().second
                                   << ", at least " << floor << " expected)";
                damaged += whole ? 0 : 1;
            }
        }
        ASSERT_TRUE(unmount(mount()));
        mounted_ = false;
    }
    std::cout << "[ power cut ] loop-mounted ext4: " << cuts << " cuts, " << puts << " saves of six records each, "
              << damaged << " damaged records\n";
    EXPECT_EQ(damaged, 0);
}

TEST_F(PowerCut, ADiskThatDropsUnflushedWritesKeepsEveryRecordWholeAcrossTwentyCuts) {
    std::mt19937 random(7);
    int damaged = 0;
    const int cuts = 20;
    for (int cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        PowerCutDisk disk(static_cast<unsigned>(random()));
        const std::string root = (dir_ / ("cut" + std::to_string(cut))).string();
        std::map<std::string, std::vector<uint8_t>> image;
        {
            services::ThreadedSaveQueue queue(std::chrono::milliseconds(2), disk);
            services::Locator::provideSaves(&queue);
            Saves saves(root);
            const auto stopAt = Clock::now() + std::chrono::milliseconds(5 + random() % 60);
            for (int i = 1; Clock::now() < stopAt; ++i) saves.save(i);
            image = disk.cut();
            services::Locator::provideSaves(nullptr);
        }
        for (std::string_view name : {"/ccs_test_v1.dat", "/lls_test_v1.dat", "/vss_test_v1.dat", "/chlngs_test_v1.dat",
                                      "/osi_test_v1.dat", "/at_test_v1.dat"}) {
            const std::string path = root + std::string(name);
            const auto found = image.find(path);
            const std::vector<std::vector<uint8_t>> synced = disk.synced(path);
            bool whole = found != image.end() && counterOf(std::string(name), found->second) >= 0;
            // One of the last two saves that reached the disk.
            const size_t n = synced.size();
            whole = whole && n >= 1 && (found->second == synced[n - 1] || (n >= 2 && found->second == synced[n - 2]));
            EXPECT_TRUE(whole) << name;
            damaged += whole ? 0 : 1;
        }
    }
    std::cout << "[ power cut ] fault-injecting disk: " << cuts << " cuts, " << damaged << " damaged records\n";
    EXPECT_EQ(damaged, 0);
}

TEST_F(PowerCut, TheDiskCatchesAWriteThatIsNotFlushed) {
    // Bytes written over a file and renamed in without a flush, as saves once were: some cut
    // brings back zeros, which the trial above would count as damage.
    const std::vector<uint8_t> bytes = encodeRecord(CoinStore{1234});
    bool caught = false;
    for (unsigned seed = 1; seed <= 30 && !caught; ++seed) {
        PowerCutDisk disk(seed);
        const int handle = disk.create("/x/ccs_test_v1.dat.tmp");
        ASSERT_GE(handle, 0);
        ASSERT_TRUE(disk.write(handle, bytes));
        ASSERT_TRUE(disk.close(handle));
        ASSERT_TRUE(disk.rename("/x/ccs_test_v1.dat.tmp", "/x/ccs_test_v1.dat"));
        ASSERT_TRUE(disk.syncFolder("/x"));
        const auto image = disk.cut();
        const auto it = image.find("/x/ccs_test_v1.dat");
        caught = it != image.end() && counterOf("/ccs_test_v1.dat", it->second) < 0;
    }
    EXPECT_TRUE(caught);
}
