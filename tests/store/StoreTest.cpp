// The store catalogue over its two save files: what a first start owns and wears, purchases and
// random grants, the active skin on the ball, and the two files lost between launches.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LocalDBManager.h"
#include "levels/LevelManager.h"
#include "platform/core/MeshRenderer.h"
#include "run/StairCreator.h"
#include "store/StoreResource.h"
#include "support/GameFixture.h"

namespace {

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;

// The order is part of what is tested: GetSkinList() and owned() are compared with this list
// element by element, and the first-start test pairs its price rows with the items by index. A
// skin added to the catalogue belongs here at the same position, with a row there as well.
const std::vector<std::string> kCatalogue = {"basicBall",  "blackBall",    "goldBall",  "billiardBall",  "smileBall",
                                             "tennisBall", "baseballBall", "beachBall", "basketballBall"};

class StoreTest : public GameFixture {
protected:
    // Launches and lets the first scene start; the second frame takes in the launch's remote
    // settings, so what a test does next is all that its frames log.
    void start() {
        // launch() stops at a failed ASSERT, but that only leaves launch() itself. The wrapper
        // makes start() return too, instead of stepping an engine whose game did not start.
        ASSERT_NO_FATAL_FAILURE(launch());
        frame();
        frame();
    }

    // The material name on the player's ball.
    std::string ballMaterial() {
        // The ball is reached through the StairCreator on the main camera, so this needs a
        // launched game with its scene built.
        const StairCreator* sc = engine->mainCamera()->getComponent<StairCreator>();
        return sc->ball->getComponent<engine::MeshRenderer>()->material.name;
    }
    std::string skinMaterial(const std::string& skin) {
        return engine->resources().findMaterial("BallSkins/" + skin)->name;
    }

    // The member pointer picks which flag to filter on. Names come back in catalogue order, not in
    // the order the items were bought or activated, so expected lists must follow kCatalogue.
    std::vector<std::string> namesWhere(bool StoreItemObject::*flag) {
        std::vector<std::string> names;
        for (const StoreItemObject& item : StoreResource::GetStoreItemObjects())
            if (item.*flag) names.push_back(item.name);
        return names;
    }
    std::vector<std::string> owned() { return namesWhere(&StoreItemObject::owned); }
    std::vector<std::string> active() { return namesWhere(&StoreItemObject::active); }

    // Restarts the scene inside the same process. Unlike relaunch(), it resets no class-wide
    // fields, so the catalogue and the open records carry over.
    void reloadScene() {
        engine->loadScene(0);
        frame();
        frame();
    }
};

TEST_F(StoreTest, FirstStartOwnsAndWearsTheBasicBall) {
    // Uses launch() and a single frame instead of start(), because the state between the launch
    // and the first scene start is checked too.
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(StoreResource::GetSkinList().empty());  // nothing before the first scene start
    frame();
    EXPECT_EQ(linesLogged("initialized"), 1);
    EXPECT_EQ(StoreResource::GetSkinList(), kCatalogue);
    EXPECT_EQ(owned(), std::vector<std::string>{"basicBall"});
    EXPECT_EQ(active(), std::vector<std::string>{"basicBall"});
    EXPECT_EQ(ballMaterial(), skinMaterial("basicBall"));

    const auto& items = StoreResource::GetStoreItemObjects();
    // An ASSERT, because the loop below indexes rows by the item's position and a longer catalogue
    // would read past the end.
    ASSERT_EQ(items.size(), kCatalogue.size());
    struct Row {
        const char* image;
        int price;
        int level;
    };
    // Picture, price in coins and unlock level, in catalogue order. The picture need not carry the
    // skin's name: basicBall shows redBall.
    const Row rows[] = {{"StoreImages/redBall", 0, 0},          {"StoreImages/blackBall", 100, 2},
                        {"StoreImages/goldBall", 350, 5},       {"StoreImages/billiardBall", 450, 9},
                        {"StoreImages/smileBall", 500, 15},     {"StoreImages/tennisBall", 700, 20},
                        {"StoreImages/baseballBall", 750, 25},  {"StoreImages/beachBall", 800, 30},
                        {"StoreImages/basketballBall", 900, 35}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(items[i].itemType, ItemType::BallSkin);
        EXPECT_EQ(items[i].storeImagePath, rows[i].image);
        EXPECT_EQ(items[i].coinAmount, rows[i].price);
        EXPECT_EQ(items[i].storeLock.lockType, LockType::Level);
        EXPECT_EQ(items[i].storeLock.count, rows[i].level);
        EXPECT_NE(engine->resources().findSprite(items[i].storeImagePath), nullptr);
        EXPECT_NE(engine->resources().findMaterial("BallSkins/" + items[i].name), nullptr);
    }
    // Cells and callers share the catalogue's own items.
    EXPECT_EQ(StoreResource::FindItem("goldBall"), &items[2]);
}

TEST_F(StoreTest, InitAgainLogsNothingAndKeepsTheCatalogue) {
    start();
    // Kept to compare addresses later: equal names alone would not show that the list was left in
    // place and not rebuilt.
    const StoreItemObject* first = &StoreResource::GetStoreItemObjects().front();
    log.clear();
    StoreResource::Init();
    reloadScene();  // the scene start calls it too
    EXPECT_EQ(linesLogged("initialized"), 0);
    EXPECT_EQ(readsLogged(), 0);
    EXPECT_TRUE(savesLogged().empty());
    EXPECT_EQ(&StoreResource::GetStoreItemObjects().front(), first);
    EXPECT_EQ(StoreResource::GetSkinList(), kCatalogue);
}

TEST_F(StoreTest, OwningAnItemSavesTheOwnershipFileOnly) {
    start();
    log.clear();
    StoreResource::OwnStoreItem("smileBall");
    // Owning an item again changes nothing but is still written, hence two saves below. The file
    // then holds two entries, basicBall and smileBall, not three.
    StoreResource::OwnStoreItem("smileBall");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // One-element lists do without them.
    EXPECT_EQ(savesLogged(), (std::vector<std::string>{"/osi_test_v1.dat", "/osi_test_v1.dat"}));
    EXPECT_EQ(owned(), (std::vector<std::string>{"basicBall", "smileBall"}));
    EXPECT_EQ(active(), std::vector<std::string>{"basicBall"});
    const auto file = readSave<Owned>("/osi_test_v1.dat");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->dict.size(), 2u);
    EXPECT_TRUE(file->Get("smileBall"));
}

TEST_F(StoreTest, ActivatedSkinIsTheOnlyActiveOneAndIsWornFromTheNextSceneStart) {
    start();
    log.clear();
    // goldBall is not owned at this point, and ActivateItem takes it all the same.
    StoreResource::ActivateItem(ItemType::BallSkin, "goldBall");
    EXPECT_EQ(active(), std::vector<std::string>{"goldBall"});
    EXPECT_EQ(savesLogged(), std::vector<std::string>{"/at_test_v1.dat"});
    const auto file = readSave<Active>("/at_test_v1.dat");
    ASSERT_TRUE(file);
    // The record is keyed by item type, so goldBall replaces basicBall under BallSkin and one
    // entry remains.
    EXPECT_EQ(file->dict.size(), 1u);
    EXPECT_EQ(file->Get(ItemType::BallSkin), "goldBall");
    // Activating changes the record and the flags but not the ball already in play, which keeps
    // its material until a scene starts.
    EXPECT_EQ(ballMaterial(), skinMaterial("basicBall"));

    reloadScene();
    EXPECT_EQ(ballMaterial(), skinMaterial("goldBall"));
    // Quitting resets the class-wide fields, so what is seen after this can only have come from
    // the save files.
    relaunch();
    frame();
    EXPECT_EQ(active(), std::vector<std::string>{"goldBall"});
    EXPECT_EQ(ballMaterial(), skinMaterial("goldBall"));
}

TEST_F(StoreTest, RandomGrantWithEverythingOwnedDoesNothing) {
    start();
    for (const std::string& name : kCatalogue) StoreResource::OwnStoreItem(name);
    // A grant that goes through leaves Levels and true here, as the next test shows. Starting from
    // Endless and false makes any such write visible.
    LevelManager::type = Endless;
    LocalDBManager::firstStart = false;
    const int loads = engine->sceneLoads();
    log.clear();

    StoreResource::OwnRandomStoreItem();
    // Gives a scene load, had one been asked for, the chance to happen before the counter and the
    // log are checked.
    frame();

    EXPECT_EQ(engine->sceneLoads(), loads);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(LevelManager::type, Endless);
    EXPECT_FALSE(LocalDBManager::firstStart);
    EXPECT_EQ(owned(), kCatalogue);
}

TEST_F(StoreTest, RandomGrantOfTheLastUnownedItemGrantsItEvenWhenLocked) {
    // The last item is locked until level 35; the game is on level 1.
    for (const std::string& left : {std::string("basketballBall"), std::string("blackBall")}) {
        SCOPED_TRACE(left);
        // The game must be gone before its data is deleted. The start that follows is then a first
        // start, with basicBall alone owned, so the second pass does not inherit the first one's
        // purchases.
        quit();
        std::filesystem::remove_all(dataDir());
        start();
        for (const std::string& name : kCatalogue)
            if (name != left) StoreResource::OwnStoreItem(name);
        LevelManager::type = Multi;
        LocalDBManager::firstStart = false;
        const int loads = engine->sceneLoads();
        log.clear();

        StoreResource::OwnRandomStoreItem();

        EXPECT_TRUE(StoreResource::FindItem(left)->owned);
        EXPECT_FALSE(StoreResource::FindItem(left)->active);  // granted, not worn
        EXPECT_EQ(savesLogged(), std::vector<std::string>{"/osi_test_v1.dat"});
        const auto file = readSave<Owned>("/osi_test_v1.dat");
        ASSERT_TRUE(file);
        // IsExists comes first so that Get is asked only for a key that is there.
        EXPECT_TRUE(file->IsExists(left) && file->Get(left));
        EXPECT_EQ(LevelManager::type, Levels);
        EXPECT_TRUE(LocalDBManager::firstStart);
        frame();
        // The grant reloads the scene exactly once, and it is scene 0 again.
        EXPECT_EQ(engine->sceneLoads(), loads + 1);
        EXPECT_EQ(engine->sceneIndex(), 0);
    }
}

TEST_F(StoreTest, RandomGrantsOnlyEverGrantUnownedItems) {
    start();
    std::set<std::string> granted;
    // Counts from 1 because basicBall is owned from the start: nine skins leave eight grants, and
    // the last round has a single candidate.
    for (std::size_t round = 1; round < kCatalogue.size(); ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::string> before = owned();
        StoreResource::OwnRandomStoreItem();
        frame();
        const std::vector<std::string> after = owned();
        // Each grant must add exactly one item. Stopping here keeps a failed round from confusing
        // the later ones.
        ASSERT_EQ(after.size(), before.size() + 1);
        for (const std::string& name : after)
            if (std::find(before.begin(), before.end(), name) == before.end()) granted.insert(name);
    }
    // A set drops repeats, so eight names after eight rounds means that none was granted twice.
    EXPECT_EQ(granted.size(), kCatalogue.size() - 1);
    EXPECT_FALSE(granted.contains("basicBall"));
    EXPECT_EQ(owned(), kCatalogue);
}

TEST_F(StoreTest, LostActiveItemFileBringsBackTheBasicBallActiveAndOwned) {
    start();
    StoreResource::OwnStoreItem("blackBall");
    StoreResource::ActivateItem(ItemType::BallSkin, "blackBall");
    quit();
    // Removed only after quit(), so the running game cannot write the file again.
    std::filesystem::remove(saveFile("/at_test_v1.dat"));
    // The other five read as before.
    log.clear();
    start();
    EXPECT_EQ(readsLogged(), 5);
    EXPECT_EQ(active(), std::vector<std::string>{"basicBall"});
    // Ownership has its own file and survives: blackBall stays owned although it is no longer
    // worn.
    EXPECT_EQ(owned(), (std::vector<std::string>{"basicBall", "blackBall"}));
    EXPECT_EQ(ballMaterial(), skinMaterial("basicBall"));
    const auto file = readSave<Active>("/at_test_v1.dat");
    ASSERT_TRUE(file);
    // The fallback is also written back, so the next launch finds a complete pair of files.
    EXPECT_EQ(file->Get(ItemType::BallSkin), "basicBall");
}

TEST_F(StoreTest, LostOwnershipFileLeavesNothingOwnedButTheSkinWorn) {
    start();
    StoreResource::OwnStoreItem("blackBall");
    StoreResource::ActivateItem(ItemType::BallSkin, "blackBall");
    quit();
    std::filesystem::remove(saveFile("/osi_test_v1.dat"));
    start();
    // Not the same as a first start: the active-item file is still there, so the basicBall default
    // is not applied and nothing is granted. The skin worn stays blackBall even though it is now
    // unowned.
    EXPECT_TRUE(owned().empty());
    EXPECT_EQ(active(), std::vector<std::string>{"blackBall"});
    EXPECT_EQ(ballMaterial(), skinMaterial("blackBall"));
    const auto file = readSave<Owned>("/osi_test_v1.dat");
    ASSERT_TRUE(file);
    // The file has been created again, but empty. The ASSERT above tells this apart from a file
    // that is still missing.
    EXPECT_EQ(file->dict.size(), 0u);
}

}  // namespace
