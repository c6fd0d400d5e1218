// The coin wallet over the coin record: every change is saved at once and logged, the cache
// follows the record, and the wallet itself sets no bounds.

#include <gtest/gtest.h>

#include <climits>

#include "data/CoinStore.h"
#include "data/LocalDBManager.h"
#include "store/CoinManager.h"
#include "support/GameFixture.h"

namespace {

class WalletTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(launch());
        frame();
        log.clear();
    }

    // The balance a fresh store reads from the coin file.
    int coinsInFile() {
        LocalDatabase<CoinStore> fresh;
        fresh.Initialize(dataDir().string(), "/ccs_test_v1.dat");
        return fresh.store->coin;
    }

    int record() const { return LocalDBManager::coinStore->store->coin; }
};

TEST_F(WalletTest, FreshInstallHolds50) {
    EXPECT_EQ(CoinManager::GetCoin(), 50);
    EXPECT_TRUE(CoinManager::init);
    EXPECT_TRUE(savesLogged().empty());
}

TEST_F(WalletTest, EveryChangeIsSavedLoggedAndAgreesWithTheFile) {
    struct Step {
        int count;
        int balance;
    };
    const Step steps[] = {
        {1, 51},      {0, 51},  // nothing changes, but it is still written and logged
        {-51, 0},               // a purchase of the whole balance
        {-100, -100},           // the wallet takes it; only the purchase checks the balance
        {250, 150},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.count);
        log.clear();
        CoinManager::AddCoin(s.count);
        EXPECT_EQ(CoinManager::coin, s.balance);
        EXPECT_EQ(record(), s.balance);
        EXPECT_EQ(CoinManager::GetCoin(), s.balance);
        EXPECT_EQ(savesLogged(), std::vector<std::string>{"/ccs_test_v1.dat"});
        EXPECT_EQ(linesLogged("coincount" + std::to_string(s.balance)), 1);
        EXPECT_EQ(coinsInFile(), s.balance);
    }
}

TEST_F(WalletTest, AddingNothingWritesTheFileAndLogsTheBalance) {
    CoinManager::AddCoin(0);
    EXPECT_EQ(savesLogged(), std::vector<std::string>{"/ccs_test_v1.dat"});
    ASSERT_EQ(log.lines().back().text, "coincount50");
    EXPECT_EQ(coinsInFile(), 50);
}

TEST_F(WalletTest, SpendingMoreThanTheBalanceGoesNegative) {
    CoinManager::AddCoin(-100);
    EXPECT_EQ(CoinManager::GetCoin(), -50);
    EXPECT_EQ(coinsInFile(), -50);
    EXPECT_TRUE(log.contains("coincount-50"));
}

TEST_F(WalletTest, RemoveCoinSubtracts) {
    CoinManager::RemoveCoin(20);
    EXPECT_EQ(CoinManager::GetCoin(), 30);
    EXPECT_EQ(coinsInFile(), 30);
}

TEST_F(WalletTest, GetCoinFollowsTheRecordWhereverItChanged) {
    CoinManager::Init();
    LocalDBManager::coinStore->store->coin = 7;
    EXPECT_EQ(CoinManager::coin, 50);  // the cache until the next read
    EXPECT_EQ(CoinManager::GetCoin(), 7);
    CoinManager::AddCoin(3);
    EXPECT_EQ(CoinManager::GetCoin(), 10);
}

TEST_F(WalletTest, BalanceStopsAtTheEndsOfTheIntRange) {
    // Only a hand-edited save gets here; without the stop the sum would overflow.
    struct Case {
        int start;
        int count;
        bool remove;
        int balance;
    };
    const Case cases[] = {
        {INT_MAX, 1, false, INT_MAX},  {INT_MAX - 1, 5, false, INT_MAX},
        {INT_MIN, -1, false, INT_MIN}, {0, INT_MIN, true, INT_MAX},  // minus INT_MIN has no int
        {-10, INT_MAX, true, INT_MIN}, {INT_MAX, INT_MIN, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.remove ? " - " : " + ") + std::to_string(c.count));
        LocalDBManager::coinStore->store->coin = c.start;
        if (c.remove)
            CoinManager::RemoveCoin(c.count);
        else
            CoinManager::AddCoin(c.count);
        EXPECT_EQ(CoinManager::GetCoin(), c.balance);
        EXPECT_EQ(coinsInFile(), c.balance);
    }
}

}  // namespace
