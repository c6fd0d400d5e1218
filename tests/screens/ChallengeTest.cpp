// The challenges panel: unlocks at the thresholds, claims saved before they are paid, marks
// that survive a relaunch, and the random-item reward when nothing is left to grant.

#include "ScreenFixture.h"
#include "screens/ChallengeManager.h"
#include "store/CoinManager.h"
#include "store/StoreResource.h"

using services::EventParameter;

// Works on the open panel, so the tests first call openOn. The helpers look their objects up again
// on each call, which keeps them usable after a relaunch, and they need an id that has a card,
// since the result of find is dereferenced unchecked.
class ChallengeTest : public ScreenFixture {
protected:
    ChallengeManager& panel() { return *object("challenges").getComponent<ChallengeManager>(); }
    engine::Button& claim(const std::string& id) {
        return *object("challenges").find("card/" + id + "/claim")->getComponent<engine::Button>();
    }
    // The mark is present in the card from the start and only switched on by a claim, so an
    // unclaimed card gives false here, not a null pointer.
    bool claimedMark(const std::string& id) {
        return object("challenges").find("card/" + id + "/claimed")->activeSelf();
    }

    // A launch on that progress, with the panel open.
    void openOn(int levelId, int endlessScore) {
        // The running game ends before the new progress is prepared, and the next start reads it.
        // A failed ASSERT only leaves the function it is in, hence the wrapper around each step
        // here and around openOn in the tests.
        quit();
        ASSERT_NO_FATAL_FAILURE(prepare(levelId, endlessScore));
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(tap("CHALLENGES"));
    }
};

TEST_F(ChallengeTest, EachChallengeUnlocksAtItsThresholdAndNotOneShort) {
    // The thresholds are levelId 5, 10 and 20 for chl1 to chl3, and scores 250 and 500 for chl4
    // and chl5. For {9, 0}, 9 reaches 5 but not 10, so only the first letter is x.
    const struct {
        int levelId, score;
        const char* unlocked;  // of chl1..chl5
    } cases[] = {
        {4, 249, "-----"}, {5, 249, "x----"}, {9, 0, "x----"},   {10, 0, "xx---"},  {19, 0, "xx---"},
        {20, 0, "xxx--"},  {0, 250, "---x-"}, {0, 499, "---x-"}, {0, 500, "---xx"}, {20, 500, "xxxxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.levelId) + " / " + std::to_string(c.score));
        ASSERT_NO_FATAL_FAILURE(openOn(c.levelId, c.score));
        for (int i = 0; i < 5; ++i) {
            const std::string id = "chl" + std::to_string(i + 1);
            EXPECT_EQ(claim(id).interactable, c.unlocked[i] == 'x') << id;
            EXPECT_FALSE(claimedMark(id)) << id;
        }
    }
}

TEST_F(ChallengeTest, AClaimIsSavedBeforeItIsPaidLoggedAndMarked) {
    ASSERT_NO_FATAL_FAILURE(openOn(10, 0));
    // Cleared after the launch so that only what the claim itself logs and saves is counted below.
    analytics->clear();
    log.clear();
    ASSERT_NO_FATAL_FAILURE(tap("claim chl2"));
    // The player starts with 50 coins and chl2 pays 500.
    EXPECT_EQ(CoinManager::GetCoin(), 550);
    // The order matters: the claim list is written before the coins, so a stop between the two
    // saves can lose the reward but cannot let it be claimed twice.
    EXPECT_EQ(savesLogged(), (std::vector<std::string>{"/chlngs_test_v1.dat", "/ccs_test_v1.dat"}));
    EXPECT_EQ(readSave<Challenges>("/chlngs_test_v1.dat")->list, (std::vector<std::string>{"chl2"}));
    ASSERT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->events()[0].name, "Challenge_Claimed");
    EXPECT_EQ(analytics->events()[0].parameters, (std::vector<EventParameter>{{"challenge_name", "chl2"}}));
    EXPECT_FALSE(claim("chl2").interactable);
    EXPECT_TRUE(claimedMark("chl2"));
    EXPECT_TRUE(shows("CLAIMED"));
    EXPECT_TRUE(claim("chl1").interactable) << "the other one stays to claim";

    // A tap on the claimed one does nothing more.
    const auto& target = reachable("claim chl2");
    EXPECT_TRUE(target.empty()) << "the mark covers the spent button";
    EXPECT_EQ(CoinManager::GetCoin(), 550);
}

TEST_F(ChallengeTest, AClaimShowsAsClaimedAtOnceAfterARelaunch) {
    ASSERT_NO_FATAL_FAILURE(openOn(5, 0));
    ASSERT_NO_FATAL_FAILURE(tap("claim chl1"));
    relaunch();
    frames(3);
    ASSERT_NO_FATAL_FAILURE(tap("CHALLENGES"));
    EXPECT_FALSE(claim("chl1").interactable);
    EXPECT_TRUE(claimedMark("chl1"));
    // 50 coins at the start plus 250 for chl1: the relaunch neither lost the payment nor repeated
    // it.
    EXPECT_EQ(CoinManager::GetCoin(), 300);
}

TEST_F(ChallengeTest, ARandomItemRewardGrantsOneUnownedItemAndReloadsOrWithNothingLeftOnlyRecords) {
    ASSERT_NO_FATAL_FAILURE(openOn(20, 0));
    // Taken after openOn, whose own launch loads scenes too, so that the difference is the claim's
    // alone.
    const int loads = engine->sceneLoads();
    ASSERT_NO_FATAL_FAILURE(tap("claim chl3"));
    int owned = 0;
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) owned += item.owned;
    EXPECT_EQ(owned, 2);  // the basic ball and the grant
    EXPECT_EQ(engine->sceneLoads(), loads + 1) << "back to the levelled menu";
    // Over it, the ball the player got.
    ASSERT_NO_FATAL_FAILURE(tap("OK"));
    // The screen counts levels from one, so levelId 20 reads as level 21.
    EXPECT_TRUE(shows("Level 21"));

    // With every item owned, the random reward of chl5 has nothing to pick from. The ownership has
    // to outlast the relaunch in openOn for this to work.
    for (StoreItemObject& item : StoreResource::GetStoreItemObjects()) StoreResource::OwnStoreItem(item.name);
    ASSERT_NO_FATAL_FAILURE(openOn(20, 500));
    const int before = engine->sceneLoads();
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("claim chl5"));
    // Nothing was granted, so there is no new ball to show and no reload.
    EXPECT_EQ(engine->sceneLoads(), before);
    // chl3 is still listed from the first half: preparing new progress leaves earlier claims in
    // place, and a new claim is appended to them.
    EXPECT_EQ(readSave<Challenges>("/chlngs_test_v1.dat")->list, (std::vector<std::string>{"chl3", "chl5"}));
    EXPECT_EQ(analytics->named("Challenge_Claimed").size(), 1u);
    EXPECT_TRUE(claimedMark("chl5"));
}

TEST_F(ChallengeTest, AnUnknownIdIsRecordedAndLoggedButPaysNothing) {
    ASSERT_NO_FATAL_FAILURE(openOn(0, 0));
    analytics->clear();
    // Called directly, as the id is not one of the five that have cards to tap.
    panel().ClaimReward("chl9");
    // Still the starting 50 coins, although the id is saved and logged like any other claim.
    EXPECT_EQ(CoinManager::GetCoin(), 50);
    EXPECT_EQ(readSave<Challenges>("/chlngs_test_v1.dat")->list, (std::vector<std::string>{"chl9"}));
    EXPECT_EQ(analytics->named("Challenge_Claimed").size(), 1u);
}

TEST_F(ChallengeTest, EachRowSaysWhatUnlocksItAndWhatItPays) {
    ASSERT_NO_FATAL_FAILURE(openOn(0, 0));
    // Levels are worded from one: the threshold levelId 5 reads as level 6, 10 as 11 and 20 as 21.
    // Scores are shown as they are.
    for (const char* line : {"Reach level 6", "Pays 250 coins", "Reach level 11", "Pays 500 coins", "Reach level 21",
                             "Pays a random ball", "Score 250 in endless", "Score 500 in endless"})
        EXPECT_TRUE(shows(line)) << line;
}

// A locked challenge says how far the player has come; an unlocked one no longer does.
TEST_F(ChallengeTest, ALockedChallengeShowsItsProgress) {
    // levelId 2 is shown as level 3, and both sides of the slash are shifted by one in the same
    // way.
    ASSERT_NO_FATAL_FAILURE(openOn(2, 120));
    for (const char* line : {"Level 3 / 6", "Level 3 / 11", "Level 3 / 21", "Score 120 / 250", "Score 120 / 500"})
        EXPECT_TRUE(shows(line)) << line;
    // Exactly at the thresholds of chl1 and chl4, so these two drop their progress lines while
    // chl2 and chl5 keep counting with the new values.
    ASSERT_NO_FATAL_FAILURE(openOn(5, 250));
    EXPECT_FALSE(shows("Level 6 / 6")) << "unlocked at its threshold";
    EXPECT_FALSE(shows("Score 250 / 250"));
    EXPECT_TRUE(shows("Level 6 / 11"));
    EXPECT_TRUE(shows("Score 250 / 500"));
}
