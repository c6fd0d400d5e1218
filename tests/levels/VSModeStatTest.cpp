// The VS result panel: wins, losses and the win percentage with the percent sign first.

#include <gtest/gtest.h>

#include <climits>

#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "data/VSStat.h"
#include "levels/VSModeStat.h"
#include "platform/core/Ui.h"
#include "support/GameFixture.h"

namespace {

struct Tally {
    int wins;
    int losses;
    int percent;
};

// The quotient is a 32-bit float: 0.53f and 0.59f lie just below 0.53 and 0.59.
const Tally kTallies[] = {
    {2, 1, 66}, {1, 0, 100}, {0, 3, 0}, {53, 47, 52}, {59, 41, 58}, {0, 0, 0}, {1, 2, 33}, {99, 1, 99},
};

TEST(WinPercentageTest, DropsTheFractionOfTheFloatQuotient) {
    for (const Tally& t : kTallies) EXPECT_EQ(winPercentage(t.wins, t.losses), t.percent) << t.wins << "/" << t.losses;
}

TEST(WinPercentageTest, DamagedTalliesStillGiveANumber) {
    const Tally cases[] = {
        {INT_MAX, INT_MAX, 50},  // the sum would overflow an int
        {-1, 1, 0},              // no runs in all
        {1, -1, 0},              // an infinite quotient
        {5, -10, -100},
    };
    for (const Tally& t : cases) EXPECT_EQ(winPercentage(t.wins, t.losses), t.percent) << t.wins << "/" << t.losses;
}

class VSModeStatTest : public GameFixture {
protected:
    engine::TextLabel* label(engine::GameObject& panel, const char* name) {
        engine::GameObject& o = engine->createObject(name, &panel);
        return &o.addComponent<engine::TextLabel>("-");
    }
};

TEST_F(VSModeStatTest, ShowWritesTheStoredTallyIntoTheLabels) {
    launch();
    frame();
    engine::GameObject& panel = engine->createObject("vsStat");
    VSModeStat& stat = panel.addComponent<VSModeStat>();
    stat.win = label(panel, "win");
    stat.lost = label(panel, "lost");
    stat.perc = label(panel, "perc");

    for (const Tally& t : kTallies) {
        LocalDBManager::vsStat->store->vswin = t.wins;
        LocalDBManager::vsStat->store->vslost = t.losses;
        stat.Show();
        EXPECT_EQ(stat.win->text, std::to_string(t.wins));
        EXPECT_EQ(stat.lost->text, std::to_string(t.losses));
        EXPECT_EQ(stat.perc->text, "%" + std::to_string(t.percent));
    }
}

TEST_F(VSModeStatTest, ShowReadsTheTallyOfTheLastLaunch) {
    launch();
    LocalDBManager::vsStat->store->vswin = 3;
    LocalDBManager::vsStat->store->vslost = 1;
    ASSERT_TRUE(LocalDBManager::vsStat->SaveData());
    relaunch();
    engine::GameObject& panel = engine->createObject("vsStat");
    VSModeStat& stat = panel.addComponent<VSModeStat>();
    stat.perc = label(panel, "perc");
    stat.Show();  // a panel without the other two labels still shows what it has
    EXPECT_EQ(stat.perc->text, "%75");
}

}  // namespace
