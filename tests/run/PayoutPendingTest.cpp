// A run's coins survive the process ending at any moment of the payout: the save queue is held
// and then cut after each prefix of the writes a background writer would make, as a kill or a
// power cut would leave the disk, and the game is launched again on what is left. The wallet then
// holds every coin the run earned, or the run had not ended on the disk and nothing of it is
// there; a quit pays at once; a relaunch never pays twice.

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RunEndFixture.h"
#include "platform/files/SaveQueue.h"
#include "store/CoinManager.h"
#include "store/PayoutPending.h"

namespace {

// Holds every save once told to, in the order a background writer writes them (by their last
// put, bytes put to follow a file right after that file's last put); a kill writes the first k and
// forgets the rest. A flush writes them all, as it waits for them.
class HeldSaveQueue final : public services::SaveQueue {
public:
    void put(const std::string& path, std::vector<uint8_t> bytes) override { hold(path, std::move(bytes), {}); }
    void putAfter(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) override {
        hold(path, std::move(bytes), after);
    }
    void flush() override { write(pending_.size()); }
    std::string problem(const std::string& path) const override { return direct_.problem(path); }
    std::vector<services::SaveProblem> problems() const override { return direct_.problems(); }
    size_t writes() const override { return direct_.writes(); }

    void hold() { holding_ = true; }
    size_t held() const { return pending_.size(); }
    void kill(size_t k) {
        write(k);
        pending_.clear();
        dead_ = true;
    }

private:
    struct Held {
        std::string path;
        std::vector<uint8_t> bytes;
        std::string after;
    };

    void hold(const std::string& path, std::vector<uint8_t> bytes, const std::string& after) {
        if (dead_) return;
        if (!holding_) {
            if (after.empty()) {
                direct_.put(path, std::move(bytes));
            } else {
                direct_.putAfter(path, std::move(bytes), after);
            }
            return;
        }
        std::erase_if(pending_, [&](const Held& h) { return h.path == path; });
        pending_.push_back({path, std::move(bytes), after});
        // What follows this file moves behind its new place.
        std::vector<Held> followers;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->after == path) {
                followers.push_back(std::move(*it));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        for (Held& f : followers) pending_.push_back(std::move(f));
    }

    void write(size_t k) {
        const size_t n = std::min(k, pending_.size());
        for (size_t i = 0; i < n; ++i) {
            Held& h = pending_[i];
            if (h.after.empty()) {
                direct_.put(h.path, std::move(h.bytes));
            } else {
                direct_.putAfter(h.path, std::move(h.bytes), h.after);
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    services::DirectSaveQueue direct_;
    std::vector<Held> pending_;
    bool holding_ = false;
    bool dead_ = false;
};

constexpr int kCoins = 30;

}  // namespace

class PayoutPendingTest : public RunEndFixture {
protected:
    HeldSaveQueue queue;

    // What the disk says of the run, read before the next launch.
    struct Disk {
        int wallet, owed, levelId, vswin, best;
    };
    Disk disk() const {
        int owed = 0;
        long long wallet = 0;
        std::ifstream in(saveFile(PayoutPending::kFileName));
        std::stringstream text;
        text << in.rdbuf();
        if (!PayoutPending::Parse(text.str(), owed, wallet)) owed = 0;
        return {walletOnDisk(), owed, lastLevelOnDisk().levelId, tallyOnDisk().vswin, lastLevelOnDisk().endlessScore};
    }

    // A launch on the saves as they are.
    void relaunchOnDisk() {
        quit();
        ASSERT_NO_FATAL_FAILURE(launchGame(false));
        frames(3);
    }

    // Held by `queue` from the moment before the run ends.
    void startHeld(const Run& run) {
        quit();
        queue.~HeldSaveQueue();
        new (&queue) HeldSaveQueue();
        services::Locator::provideSaves(&queue);
        ASSERT_NO_FATAL_FAILURE(startRun(run));
    }

    void untilLastCoin() {
        while (sc().currentCoin > 0 && engine->time() < 30.0) frame();
    }
};

TEST_F(PayoutPendingTest, AKillAtAnyMomentOfAPayoutLeavesTheRunWholeOrNotEndedAtTheNextStart) {
    struct Case {
        const char* name;
        Run run;
        // Ends the run and brings it to the moment of the kill.
        std::function<void()> toMoment;
        int before, after;  // the wallet before the run ended, and with everything it earned
        // The run's end is on the disk.
        std::function<bool(const Disk&)> ended;
    };
    const auto levelWon = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        queue.hold();
        sc().EndGame(true);
    };
    const auto vsWon = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        queue.hold();
        sc().EndGame(true);
    };
    const auto endlessEnd = [this]() {
        sc().score = 40;
        sc().IncreaseCurrentCoin(kCoins);
        queue.hold();
        sc().EndGame(false);
    };
    // A won level paid out, and three times its coins granted by a rewarded ad.
    const auto boosted = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        sc().EndGame(true);
        play(2.0);
        ASSERT_TRUE(sc().endShown());
        queue.hold();
        sc().CoinBoost();
        while (sc().Owed() == 0 && engine->time() < 30.0) frame();
    };
    const auto levelAdvanced = [](const Disk& d) { return d.levelId == 1; };
    const auto vsCounted = [](const Disk& d) { return d.vswin == 1; };
    const auto bestKept = [](const Disk& d) { return d.best == 40; };
    const auto boostWritten = [](const Disk& d) { return d.wallet > 50 + kCoins; };
    const int won = 50 + kCoins;
    const std::vector<Case> cases = {
        {"level, before the first coin",
         {Levels},
         [&]() {
             levelWon();
             play(0.3);
         },
         50,
         won,
         levelAdvanced},
        {"level, mid-count",
         {Levels},
         [&]() {
             levelWon();
             play(0.9);
         },
         50,
         won,
         levelAdvanced},
        {"level, the last coin",
         {Levels},
         [&]() {
             levelWon();
             untilLastCoin();
         },
         50,
         won,
         levelAdvanced},
        {"endless, before the first coin",
         {Endless},
         [&]() {
             endlessEnd();
             play(0.1);
         },
         50,
         won,
         bestKept},
        {"endless, mid-count",
         {Endless},
         [&]() {
             endlessEnd();
             play(0.7);
         },
         50,
         won,
         bestKept},
        {"VS, the chest not tapped",
         {Multi, 0, false, true},
         [&]() {
             vsWon();
             play(1.0);
         },
         50,
         won + 50,
         vsCounted},
        {"VS, mid-count after the tap",
         {Multi, 0, false, true},
         [&]() {
             vsWon();
             play(0.5);
             tap();
             play(3.0);
         },
         50,
         won + 50,
         vsCounted},
        {"boost, before its first coin", {Levels, 0, true}, [&]() { boosted(); }, won, won + 3 * kCoins, boostWritten},
        {"boost, mid-count",
         {Levels, 0, true},
         [&]() {
             boosted();
             play(0.35);
         },
         won,
         won + 3 * kCoins,
         boostWritten},
    };
    for (const Case& c : cases) {
        int befores = 0, afters = 0;
        for (size_t k = 0;; ++k) {
            SCOPED_TRACE(std::string(c.name) + ", the first " + std::to_string(k) + " writes on the disk");
            ASSERT_NO_FATAL_FAILURE(startHeld(c.run));
            c.toMoment();
            if (::testing::Test::HasFatalFailure()) return;
            const size_t held = queue.held();
            if (k > held) break;
            ASSERT_GT(PayoutPending::Owed(), 0) << "the kill comes while the payout is on";
            queue.kill(k);
            const Disk d = disk();
            // The coins owed are on the disk before anything that ends the run.
            if (c.ended(d)) {
                EXPECT_GT(d.owed + d.wallet - c.before, 0);
            }
            const bool after = c.ended(d) || d.owed > 0 || d.wallet != c.before;
            ++(after ? afters : befores);

            ASSERT_NO_FATAL_FAILURE(relaunchOnDisk());
            EXPECT_EQ(CoinManager::GetCoin(), after ? c.after : c.before);
            EXPECT_EQ(walletOnDisk(), after ? c.after : c.before);
            // Never the coins without the progress they were paid for, nor the other way round.
            EXPECT_EQ(c.ended(disk()), after);
            EXPECT_EQ(PayoutPending::Owed(), 0);
            ASSERT_NO_FATAL_FAILURE(relaunchOnDisk());
            EXPECT_EQ(walletOnDisk(), after ? c.after : c.before) << "paid twice";
        }
        // Cut both before the run's end reached the disk and after it.
        EXPECT_GT(befores, 0) << c.name;
        EXPECT_GT(afters, 0) << c.name;
    }
}

TEST_F(PayoutPendingTest, EveryWayOutOfAnEndedRunPaysWhatItStillOwesAtOnce) {
    struct Case {
        const char* name;
        Run run;
        std::function<void()> toMoment;
        std::function<void()> leave;
        int whole;
    };
    const auto levelMid = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        sc().EndGame(true);
        play(0.9);
    };
    const auto chestWaiting = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        sc().EndGame(true);
        play(1.0);
    };
    const auto boostMid = [this]() {
        sc().IncreaseCurrentCoin(kCoins);
        sc().EndGame(true);
        play(2.0);
        sc().CoinBoost();
        while (sc().Owed() == 0 && engine->time() < 30.0) frame();
        play(0.3);
    };
    const auto quitGame = [this]() { game->settle(); };
    const auto menu = [this]() {
        engine->findByName("MainMenuManager")->getComponent<MainMenuManager>()->ReturnMenu();
    };
    const auto playVs = [this]() {
        engine->findByName("MainMenuManager")->getComponent<MainMenuManager>()->PlayGameMulti(nullptr);
    };
    const auto playLevels = [this]() {
        engine->findByName("MainMenuManager")->getComponent<MainMenuManager>()->PlayGameLevels(nullptr);
    };
    const auto playEndless = [this]() {
        engine->findByName("MainMenuManager")->getComponent<MainMenuManager>()->PlayGameEndless(nullptr);
    };
    const auto retry = [this]() { sc().RestartLevel(); };
    const auto next = [this]() { sc().NextLevel(); };
    const int won = 50 + kCoins;
    const std::vector<Case> cases = {
        {"quit mid-count", {Levels}, levelMid, quitGame, won},
        {"quit with the chest waiting", {Multi, 0, false, true}, chestWaiting, quitGame, won + 50},
        {"quit mid-boost", {Levels, 0, true}, boostMid, quitGame, won + 3 * kCoins},
        {"MENU with the chest waiting", {Multi, 0, false, true}, chestWaiting, menu, won + 50},
        {"Play VS mid-boost", {Levels, 0, true}, boostMid, playVs, won + 3 * kCoins},
        {"Play Levels mid-boost in VS play",
         {Multi, 0, true, true},
         [this]() {
             sc().IncreaseCurrentCoin(kCoins);
             sc().EndGame(true);
             play(0.5);
             tap();
             play(4.5);
             sc().CoinBoost();
             while (sc().Owed() == 0 && engine->time() < 30.0) frame();
             play(0.3);
         },
         playLevels,
         won + 50 + 3 * (kCoins + 50)},
        {"Endless mid-count", {Levels}, levelMid, playEndless, won},
        {"retry mid-boost", {Levels, 0, true}, boostMid, retry, won + 3 * kCoins},
        {"next mid-boost", {Levels, 0, true}, boostMid, next, won + 3 * kCoins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quit();
        ASSERT_NO_FATAL_FAILURE(startRun(c.run));
        c.toMoment();
        ASSERT_GT(sc().Owed(), 0);
        ASSERT_LT(CoinManager::GetCoin(), c.whole);
        c.leave();
        EXPECT_EQ(CoinManager::GetCoin(), c.whole);
        EXPECT_EQ(walletOnDisk(), c.whole);
        frames(3);  // the scene reloads, where the way out reloads it
        EXPECT_EQ(CoinManager::GetCoin(), c.whole);
        ASSERT_NO_FATAL_FAILURE(relaunchOnDisk());
        EXPECT_EQ(walletOnDisk(), c.whole) << "paid twice";
    }
}

TEST_F(PayoutPendingTest, ARecordLeftBehindIsPaidOnceAndOnlyForWhatTheWalletLacks) {
    struct Case {
        const char* name;
        std::string record;
        int walletBefore, walletAfter;
        bool errorLogged;
    };
    const std::vector<Case> cases = {
        {"nothing counted", "owed 30\nwallet 50\n", 50, 80, false},
        {"ten counted", "owed 30\nwallet 50\n", 60, 80, false},
        {"all counted", "owed 30\nwallet 50\n", 80, 80, false},
        {"more than that in the wallet", "owed 30\nwallet 50\n", 500, 500, false},
        // Coins the record does not vouch for are not its to pay: a wallet reset by damage stays.
        {"a wallet below the record's", "owed 30\nwallet 400\n", 50, 80, false},
        {"settled", "owed 0\nwallet 80\n", 80, 80, false},
        {"no final newline", "owed 5\nwallet 50", 50, 55, false},
        {"damaged", "owed 3x\nwallet 50\n", 50, 50, true},
        {"negative", "owed -5\nwallet 50\n", 50, 50, true},
        {"empty", "", 50, 50, true},
        {"a line too many", "owed 5\nwallet 50\nlevel 3\nextra 1\n", 50, 50, true},
        {"progress out of order", "owed 5\nwallet 50\nbest 3\nlevel 3\n", 50, 50, true},
        {"progress below zero", "owed 5\nwallet 50\nlevel -1\n", 50, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quit();
        std::filesystem::remove_all(dataDir());
        ASSERT_NO_FATAL_FAILURE(launch());
        LocalDBManager::coinStore->store->coin = c.walletBefore;
        ASSERT_TRUE(LocalDBManager::coinStore->SaveData());
        ASSERT_TRUE(LocalDBManager::coinStore->Flush());
        quit();
        std::ofstream(saveFile(PayoutPending::kFileName), std::ios::binary) << c.record;
        log.clear();
        ASSERT_NO_FATAL_FAILURE(launch());
        EXPECT_EQ(CoinManager::GetCoin(), c.walletAfter);
        EXPECT_EQ(walletOnDisk(), c.walletAfter);
        EXPECT_EQ(log.count(engine::LogLevel::Error), c.errorLogged ? 1 : 0);
        const int paid = c.walletAfter - c.walletBefore;
        EXPECT_EQ(linesLogged("paid " + std::to_string(paid) +
                              " coins still owed by a run that ended before they were counted"),
                  paid > 0 ? 1 : 0);
        if (c.errorLogged) {
            EXPECT_FALSE(std::filesystem::exists(saveFile(PayoutPending::kFileName)));  // moved aside
        }
        ASSERT_NO_FATAL_FAILURE(relaunch());
        EXPECT_EQ(walletOnDisk(), c.walletAfter) << "paid twice";
    }
}

// A record left by a process that ended between it and the save of the run's end: the next start
// saves the progress with the coins. Progress the saves already hold, or more, stays as it is.
TEST_F(PayoutPendingTest, ARecordLeftBehindSavesTheProgressItWasPaidFor) {
    struct Case {
        const char* name;
        std::string record;
        int levelOnDisk, vswinOnDisk, bestOnDisk;
        int levelAfter, vswinAfter, bestAfter;
    };
    const std::vector<Case> cases = {
        {"the advance not saved", "owed 5\nwallet 50\nlevel 3\n", 2, 0, 0, 3, 0, 0},
        {"the advance saved", "owed 5\nwallet 50\nlevel 3\n", 3, 0, 0, 3, 0, 0},
        {"further already", "owed 5\nwallet 50\nlevel 3\n", 7, 0, 0, 7, 0, 0},
        {"the VS win not counted", "owed 5\nwallet 50\nvswin 4\n", 0, 3, 0, 0, 4, 0},
        {"the best not saved", "owed 5\nwallet 50\nbest 120\n", 0, 0, 90, 0, 0, 120},
        {"a better best since", "owed 5\nwallet 50\nbest 120\n", 0, 0, 130, 0, 0, 130},
        {"settled: nothing to save", "owed 0\nwallet 50\n", 2, 3, 90, 2, 3, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quit();
        std::filesystem::remove_all(dataDir());
        ASSERT_NO_FATAL_FAILURE(launch());
        LocalDBManager::coinStore->store->coin = 50;
        LocalDBManager::lastLevel->store->levelId = c.levelOnDisk;
        LocalDBManager::lastLevel->store->endlessScore = c.bestOnDisk;
        LocalDBManager::vsStat->store->vswin = c.vswinOnDisk;
        ASSERT_TRUE(LocalDBManager::coinStore->SaveData());
        ASSERT_TRUE(LocalDBManager::lastLevel->SaveData());
        ASSERT_TRUE(LocalDBManager::vsStat->SaveData());
        ASSERT_TRUE(LocalDBManager::coinStore->Flush());
        quit();
        std::ofstream(saveFile(PayoutPending::kFileName), std::ios::binary) << c.record;
        ASSERT_NO_FATAL_FAILURE(relaunch());
        EXPECT_EQ(lastLevelOnDisk().levelId, c.levelAfter);
        EXPECT_EQ(tallyOnDisk().vswin, c.vswinAfter);
        EXPECT_EQ(lastLevelOnDisk().endlessScore, c.bestAfter);
    }
}
