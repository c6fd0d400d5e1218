// The store: the grid's layout, the four states of a cell, purchases with coins and by ads,
// activation, the tabs and the random-skin offer, and the scroll view the grid lives in.

#include "ScreenFixture.h"
#include "data/KVStore.h"
#include "screens/StoreGridManager.h"
#include "screens/StoreItem.h"
#include "screens/StoreTabManager.h"
#include "store/CoinManager.h"
#include "store/StoreItemObject.h"
#include "store/StoreResource.h"

using services::EventParameter;

// Tests tap what a player would tap, then read the components behind it.
class StoreScreenTest : public ScreenFixture {
protected:
    // These look the object up on each call, so they stay right after openStoreOn() starts the
    // game anew. A reference taken from them should not be kept across that call.
    StoreTabManager& tabs() { return *object("store").getComponent<StoreTabManager>(); }
    StoreGridManager& grid(const char* view = "BallsView") { return *object(view).getComponent<StoreGridManager>(); }
    StoreItem& cell(const std::string& name) {
        // Searches the balls grid alone, by the item's catalogue name and not by the text on the
        // cell.
        for (const engine::ObjectRef& c : grid().items)
            if (auto* item = c->getComponent<StoreItem>(); item->item()->name == name) return *item;
        // A reference has to be returned, so after marking the test failed it falls back to the
        // first cell. The test then goes on without a null to follow.
        ADD_FAILURE() << "no cell for " << name;
        return *grid().items.front()->getComponent<StoreItem>();
    }
    // The cell's state as the player sees it.
    std::string state(const std::string& name) {
        // Each state is one exact combination of the four parts. "active" and "owned" both show
        // the activate button and differ by the icon and by whether the button can be pressed. A
        // cell that was only half redrawn fits none of them and gives "mixed", which fails the
        // comparison and shows up in its message.
        StoreItem& c = cell(name);
        const bool use = c.activateButton->activeSelf();
        const bool icon = c.activeIcon->activeSelf();
        const bool buy = c.buyButtons->activeSelf();
        const bool lock = c.unlockWarning->activeSelf();
        if (icon && use && !buy && !lock && !c.activateButton->getComponent<engine::Button>()->interactable)
            return "active";
        if (use && !icon && !buy && !lock && c.activateButton->getComponent<engine::Button>()->interactable)
            return "owned";
        if (lock && !use && !icon && !buy) return "locked";
        if (buy && !use && !icon && !lock) return "buyable";
        return "mixed";
    }
    void openStoreOn(int levelId, int coins, bool adReady = false) {
        // Quitting first lets a test call this more than once, and the saves are prepared while no
        // game is running. levelId counts from zero: 0 is shown as "Level 1".
        quit();
        ASSERT_NO_FATAL_FAILURE(prepare(levelId, 0, coins));
        // Applied in start(), so ad readiness is settled before the store opens. adReady is
        // captured by value because the script is kept after this function returns.
        script = [this, adReady] { ads->rewardedReady = adReady; };
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    }
};

TEST_F(StoreScreenTest, TheGridIsTallEnoughForTheWholeCatalogueAndLaysItsCellsOutTwoARow) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(0, 50));
    const auto* content = grid().context->getComponent<engine::RectTransform>();
    EXPECT_FLOAT_EQ(content->size.y, 1110.0f);  // (9 / 2) * 220 + 230
    EXPECT_FLOAT_EQ(content->size.x, object("BallsView").getComponent<engine::RectTransform>()->size.x);
    // Cell k stands at x = 30 + 460 * (k % 2) and y = -30 - 210 * (k / 2), with y going down from
    // the top. Cell 8 is in the first column of the fifth row: 30 and -30 - 840 = -870.
    const glm::vec2 expected[] = {{30, -30},   {490, -30}, {30, -240},  {490, -240}, {30, -450},
                                  {490, -450}, {30, -660}, {490, -660}, {30, -870}};
    // ASSERT, since the loop below indexes nine cells.
    ASSERT_EQ(grid().items.size(), 9u);
    const std::vector<std::string> skins = StoreResource::GetSkinList();
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(grid().items[k]->getComponent<engine::RectTransform>()->anchoredPosition, expected[k]) << k;
        // The cells follow the order of the skin list.
        EXPECT_EQ(grid().items[k]->getComponent<StoreItem>()->item()->name, skins[k]) << k;
    }
    // A grid of a type with no entries still makes room for the whole catalogue, and no cells.
    ASSERT_NO_FATAL_FAILURE(tap("TRAILS"));
    frame();
    EXPECT_FLOAT_EQ(grid("TrailsView").context->getComponent<engine::RectTransform>()->size.y, 1110.0f);
    EXPECT_TRUE(grid("TrailsView").items.empty());
    // Whole-number division: 8 and 9 entries both give 4 * 220 + 230 = 1110, and 10 give 5 * 220 +
    // 230 = 1330.
    EXPECT_EQ(StoreGridManager::ContentHeight(8), 1110.0f);
    EXPECT_EQ(StoreGridManager::ContentHeight(10), 1330.0f);
}

TEST_F(StoreScreenTest, AtLevelNineTheBilliardBallIsBuyableAndTheSmileBallLockedAtFifteen) {
    // levelId 8 is the ninth level.
    ASSERT_NO_FATAL_FAILURE(openStoreOn(8, 50));
    EXPECT_EQ(state("basicBall"), "active");
    // Buyable depends on the level and not on the wallet: the 50 coins here don't cover the 100
    // this ball costs.
    EXPECT_EQ(state("blackBall"), "buyable");
    EXPECT_EQ(state("billiardBall"), "buyable");
    EXPECT_EQ(cell("billiardBall").coinAmount_buyButtons->text, "450");
    EXPECT_EQ(state("smileBall"), "locked");
    EXPECT_EQ(cell("smileBall").unlockWarning->getComponentInChildren<engine::TextLabel>()->text, "Level\n15");
    EXPECT_EQ(state("basketballBall"), "locked");
    // One level short of nine, it locks.
    ASSERT_NO_FATAL_FAILURE(openStoreOn(7, 50));
    // goldBall is still on sale one level lower, so it is the level needed for billiardBall that
    // makes the difference.
    EXPECT_EQ(state("billiardBall"), "locked");
    EXPECT_EQ(state("goldBall"), "buyable");
}

TEST_F(StoreScreenTest, ABuyWithExactlyThePriceLeavesNothingAndOneCoinShortDoesNothing) {
    // The price is 100, so these two wallets stand on either side of it.
    for (int coins : {99, 100}) {
        SCOPED_TRACE(coins);
        ASSERT_NO_FATAL_FAILURE(openStoreOn(1, coins));
        // Opening the store reports a click of its own, which has to go before events are counted.
        analytics->clear();
        log.clear();
        ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
        if (coins == 99) {
            EXPECT_EQ(CoinManager::GetCoin(), 99);
            EXPECT_TRUE(analytics->events().empty());
            EXPECT_TRUE(savesLogged().empty());
            EXPECT_EQ(state("blackBall"), "buyable");
            continue;
        }
        EXPECT_EQ(CoinManager::GetCoin(), 0);
        EXPECT_EQ(state("blackBall"), "owned");
        ASSERT_EQ(analytics->events().size(), 1u);
        EXPECT_EQ(analytics->events()[0].name, "Item_Buy");
        // current_coin is the balance before paying: the event says 100 although the wallet is
        // already at 0.
        EXPECT_EQ(
            analytics->events()[0].parameters,
            (std::vector<EventParameter>{
                {"item_type", "BallSkin"}, {"item_name", "blackBall"}, {"buy_method", "coin"}, {"current_coin", 100}}));
        // A purchase writes two files, the wallet first and then the ownership.
        EXPECT_EQ(savesLogged(), (std::vector<std::string>{"/ccs_test_v1.dat", "/osi_test_v1.dat"}));
    }
}

TEST_F(StoreScreenTest, ActivatingAnOwnedItemMakesItActiveAndTheFormerOneOwned) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(5, 1000));
    // Buying alone makes an item owned, not active; the tap on "use" is a step of its own.
    ASSERT_NO_FATAL_FAILURE(tap("buy goldBall"));
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("use goldBall"));
    EXPECT_EQ(state("goldBall"), "active");
    EXPECT_EQ(state("basicBall"), "owned");
    EXPECT_EQ(analytics->events().size(), 1u);
    EXPECT_EQ(analytics->named("Item_Activate").at(0).parameters,
              (std::vector<EventParameter>{{"item_type", "BallSkin"}, {"item_name", "goldBall"}}));
    // The choice is also in the store that keeps the active item of each type, not just on the
    // cell.
    EXPECT_EQ(StoreResource::activeTypes->store->Get(ItemType::BallSkin), "goldBall");
    // Both cells have to be redrawn: the new one takes the active background and the former one
    // goes back to the owned background.
    EXPECT_EQ(cell("goldBall").background->getComponent<engine::Image>()->sprite, cell("goldBall").activeBackground);
    EXPECT_EQ(cell("basicBall").background->getComponent<engine::Image>()->sprite, cell("basicBall").ownedBackground);
    EXPECT_TRUE(reachable("use goldBall").empty()) << "the active one can't be activated again";
}

TEST_F(StoreScreenTest, TheAdButtonFollowsAdReadinessWhenTheCellLastRedrew) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(1, 0, true));
    EXPECT_TRUE(shows("ad blackBall"));
    EXPECT_FALSE(shows("ad smileBall")) << "a locked cell offers nothing";
    // Readiness is read when a cell is redrawn. The button therefore outlives the ad until
    // UpdateItems() runs, and code that changes readiness must ask for that redraw itself.
    ads->rewardedReady = false;
    frames(3);
    EXPECT_TRUE(shows("ad blackBall")) << "it doesn't update by itself";
    grid().UpdateItems();
    EXPECT_FALSE(shows("ad blackBall"));

    // The same holds on opening: the cells are drawn with no ad ready, so the button isn't there.
    ASSERT_NO_FATAL_FAILURE(openStoreOn(1, 0, false));
    EXPECT_FALSE(shows("ad blackBall"));
}

TEST_F(StoreScreenTest, AnItemBoughtWithAnAdIsGrantedThroughTheGridWhichRedrawsAndLogsIt) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(1, 70, true));
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("ad blackBall"));
    frames(2);  // the completion arrives through the main thread's queue
    EXPECT_EQ(state("blackBall"), "owned");
    EXPECT_EQ(CoinManager::GetCoin(), 70) << "an ad purchase is free";
    const auto buys = analytics->named("Item_Buy");
    ASSERT_EQ(buys.size(), 1u);
    // The balance is reported for an ad purchase too; it is unchanged, since nothing was paid.
    EXPECT_EQ(buys[0].parameters,
              (std::vector<EventParameter>{
                  {"item_type", "BallSkin"}, {"item_name", "blackBall"}, {"buy_method", "ad"}, {"current_coin", 70}}));
    // A name that is no catalogue entry grants nothing and writes nothing.
    log.clear();
    // Called directly, because no cell carries this name.
    grid().OwnItemWithAd("rocketBall");
    EXPECT_TRUE(savesLogged().empty());
    EXPECT_EQ(analytics->named("Item_Buy").size(), 1u);
}

TEST_F(StoreScreenTest, ASkinBoughtWithAnAdIsInTheOwnershipFileAndNotForSaleAfterARelaunch) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(1, 70, true));
    ASSERT_NO_FATAL_FAILURE(tap("ad blackBall"));
    frames(2);
    ASSERT_EQ(state("blackBall"), "owned");
    // The game is closed before the file is read, so the file is as the session left it.
    quit();
    const auto owned = readSave<KVStore<std::string, bool>>("/osi_test_v1.dat");
    ASSERT_TRUE(owned);
    EXPECT_TRUE(owned->IsExists("blackBall") && owned->Get("blackBall"));
    // A skin not yet owned has no entry at all, rather than one that says false.
    EXPECT_FALSE(owned->IsExists("goldBall"));
    // start() without prepare(), so the game loads the files the last session wrote.
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    EXPECT_EQ(state("blackBall"), "owned");
    EXPECT_EQ(CoinManager::GetCoin(), 70);
}

TEST_F(StoreScreenTest, TheRandomSkinOfferShowsWhenAnAdIsReadyAsTheStoreOpensAndStays) {
    // The offer is decided as the store opens. It is absent with no ad ready, appears on a later
    // opening with one ready, and from then on stays even if the store is reopened without one.
    ASSERT_NO_FATAL_FAILURE(openStoreOn(0, 50, false));
    EXPECT_FALSE(shows("FREE BALL (AD)"));
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));
    ads->rewardedReady = true;
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    EXPECT_TRUE(shows("FREE BALL (AD)"));
    EXPECT_EQ(analytics->named("Button_Clicked").at(0).parameters,
              (std::vector<EventParameter>{{"button_name", "store"}}));
    ads->rewardedReady = false;
    ASSERT_NO_FATAL_FAILURE(tap("CLOSE"));
    ASSERT_NO_FATAL_FAILURE(tap("STORE"));
    EXPECT_TRUE(shows("FREE BALL (AD)"));

    // The offer can stand there with no ad behind it, so an ad is made ready again before the tap.
    ads->rewardedReady = true;
    ASSERT_NO_FATAL_FAILURE(tap("FREE BALL (AD)"));
    frames(2);
    // The reward type tells the ad's completion what to grant; here it is a random skin and not a
    // cell's item.
    EXPECT_EQ(adManager().rewardType, "randomSkin");
    int owned = 0;
    // owned is a flag, so the sum counts the owned items: basicBall and the one just granted.
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects()) owned += item.owned;
    EXPECT_EQ(owned, 2);
    ASSERT_NO_FATAL_FAILURE(tap("OK"));  // the reveal of the ball granted
    EXPECT_TRUE(shows("Level 1")) << "a grant goes back to the levelled menu";
}

TEST_F(StoreScreenTest, ATabShowsExactlyItsOwnScrollViewAndStandsOut) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(0, 50));
    ASSERT_NO_FATAL_FAILURE(tap("TRAILS"));
    EXPECT_FALSE(object("BallsView").activeSelf());
    EXPECT_TRUE(object("TrailsView").activeSelf());
    EXPECT_TRUE(shows("No trails to buy"));
    // The chosen tab takes the selected colour and the other one goes back to plain white.
    EXPECT_EQ(object("TrailsTab").getComponent<engine::Image>()->color, tabs().selectedTab);
    EXPECT_EQ(object("BallsTab").getComponent<engine::Image>()->color, engine::Color::white());
    ASSERT_NO_FATAL_FAILURE(tap("BALLS"));
    EXPECT_TRUE(object("BallsView").activeSelf());
    EXPECT_FALSE(object("TrailsView").activeSelf());
}

// The last row runs past the view's lower edge: a finger drags the grid up to bring it in.
TEST_F(StoreScreenTest, TheLastCellIsReachedByDraggingTheGridUp) {
    // 900 coins are exactly the price of basketballBall, so the purchase at the end leaves 0.
    ASSERT_NO_FATAL_FAILURE(openStoreOn(35, 900));
    // Gives the height of the button's reachable part: 128 when whole, less when the view cuts it,
    // and 0 when it can't be reached at all.
    auto buyShown = [&] {
        const auto found = reachable("buy basketballBall");
        return found.empty() ? 0.0f : found.front().rect.size.y;
    };
    EXPECT_LT(buyShown(), 128.0f) << "the ninth cell's buy button is cut by the view";
    engine::Input& in = engine->input();
    in.press(540, 1200);
    frame();
    // The finger moves 25 at a time with a frame after each move, as a real drag would. It travels
    // 500 in all, far more than the 120 the grid can scroll, so the drag runs into the end.
    for (float y = 1200; y >= 700; y -= 25) {
        in.moveTo(540, y);
        frame();
    }
    in.release();
    // Gives the grid time to come to rest after the release.
    frames(90);
    EXPECT_FLOAT_EQ(buyShown(), 128.0f);
    EXPECT_FLOAT_EQ(object("BallsView").getComponent<engine::ScrollView>()->scroll(), 120.0f) << "scrolled to the end";
    ASSERT_NO_FATAL_FAILURE(tap("buy basketballBall"));
    EXPECT_EQ(CoinManager::GetCoin(), 0);
}

// An owned skin is bought no more: neither its coin nor its ad button is left on its cell.
TEST_F(StoreScreenTest, AnOwnedSkinOffersNoAdPurchase) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(4, 500, true));
    // The ad button must be there before the purchase, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(cell("blackBall").buyWithAd->activeSelf());
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    EXPECT_EQ(state("blackBall"), "owned");
    EXPECT_FALSE(cell("blackBall").buyWithAd->activeSelf());
    ASSERT_TRUE(cell("goldBall").buyWithAd->activeSelf());
    ASSERT_NO_FATAL_FAILURE(tap("ad goldBall"));
    frames(2);
    EXPECT_EQ(state("goldBall"), "owned");
    EXPECT_FALSE(cell("goldBall").buyWithAd->activeSelf());
    // Even a stale press on an owned cell starts no ad.
    analytics->clear();
    // An ad has already been shown for goldBall, so the count is compared with its value from
    // before the press.
    const int shown = ads->rewardedShown;
    // Called directly, since an owned cell has no button left to tap.
    cell("blackBall").BuyWithAd();
    frames(2);
    EXPECT_EQ(ads->rewardedShown, shown);
    EXPECT_TRUE(analytics->named("Item_Buy").empty());
}

// The back key while a store cell's ad plays leaves the store open under the card, so the reward
// reaches its grid; a key that closes the ad forfeits the reward and still leaves the store.
TEST_F(StoreScreenTest, TheBackKeyDuringAStoreAdLeavesTheStoreUnderIt) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(4, 70, true));
    // With this outcome the ad stays unanswered until finishRewarded(), which leaves time for the
    // back key in between.
    ads->rewardedOutcome = services::ScriptedAds::Outcome::None;
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("ad blackBall"));
    // Marks the ad as covering the game; the back key must then leave the store alone.
    ads->showingFullScreen = true;
    engine->input().pressBack();
    frames(2);
    EXPECT_TRUE(object("store").activeSelf());
    ads->showingFullScreen = false;
    ads->finishRewarded(services::ScriptedAds::Outcome::Completed);
    frames(2);
    EXPECT_EQ(state("blackBall"), "owned");
    ASSERT_EQ(analytics->named("Item_Buy").size(), 1u);

    // From here on the back key closes the ad itself. The reward is lost, so goldBall stays for
    // sale and the event for an ad not completed is logged.
    ads->closableByBack = true;
    ads->rewardedReady = true;
    // The ad button follows readiness only on a redraw, so without this goldBall might have none
    // to tap.
    grid().UpdateItems();
    ASSERT_NO_FATAL_FAILURE(tap("ad goldBall"));
    ads->showingFullScreen = true;
    engine->input().pressBack();
    frames(2);
    EXPECT_FALSE(ads->showingFullScreen);
    EXPECT_TRUE(object("store").activeSelf());
    EXPECT_EQ(state("goldBall"), "buyable");
    EXPECT_EQ(analytics->named("RewardAd_Not_Completed").size(), 1u);
}

// A price the wallet can't pay is answered: the price button shakes and a notice says why, for a
// moment, and nothing else happens.
TEST_F(StoreScreenTest, APriceTappedWithoutTheCoinsShakesAndSaysNotEnoughCoins) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(1, 99));
    auto* price = cell("blackBall").buyButtons->getComponent<engine::RectTransform>();
    // The resting place is noted before the tap; the shake is measured against it and must end
    // there.
    const float home = price->anchoredPosition.x;
    EXPECT_FALSE(shows("Not enough coins"));
    analytics->clear();
    ASSERT_NO_FATAL_FAILURE(tap("buy blackBall"));
    EXPECT_TRUE(shows("Not enough coins"));
    float furthest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        frame();
        // Keeps the largest distance over 20 frames. A shake passes through its resting place, so
        // a single frame could catch it there and see no movement.
        furthest = std::max(furthest, std::abs(price->anchoredPosition.x - home));
    }
    EXPECT_GT(furthest, 4.0f) << "it shakes";
    // Long enough for both the shake and the notice to be over.
    frames(90);
    EXPECT_FALSE(shows("Not enough coins"));
    EXPECT_FLOAT_EQ(price->anchoredPosition.x, home) << "and comes to rest where it was";
    EXPECT_EQ(state("blackBall"), "buyable");
    EXPECT_EQ(CoinManager::GetCoin(), 99);
    EXPECT_TRUE(analytics->events().empty());
}

// A random skin from an ad is shown to the player by name when the menu comes back, once.
TEST_F(StoreScreenTest, ARandomSkinIsRevealedByNameOnce) {
    ASSERT_NO_FATAL_FAILURE(openStoreOn(0, 50, true));
    ASSERT_NO_FATAL_FAILURE(tap("FREE BALL (AD)"));
    frames(3);
    std::string granted;
    // The skin is random, so the test finds it by what is now owned; basicBall is left out because
    // the player starts with it.
    for (const StoreItemObject& item : StoreResource::GetStoreItemObjects())
        if (item.owned && item.name != "basicBall") granted = item.name;
    ASSERT_FALSE(granted.empty());
    const std::string words = "You got " + StoreItem::DisplayName(granted) + "!";
    EXPECT_TRUE(shows(words)) << words;
    EXPECT_FALSE(shows("PLAY")) << "the reveal is over the menu";
    ASSERT_NO_FATAL_FAILURE(tap("OK"));
    EXPECT_FALSE(shows(words));
    EXPECT_TRUE(shows("PLAY"));
    // Leaving the menu and coming back is what would bring the reveal up a second time.
    ASSERT_NO_FATAL_FAILURE(tap("ENDLESS"));
    menu().ReturnMenu();
    frames(3);
    EXPECT_FALSE(shows(words));
}
