// The game data registry at start-up: the save files it opens, what a reload keeps, what a
// second launch reads back, and the tunables and names it starts with.

#include <gtest/gtest.h>

#include <filesystem>

#include "data/Challenges.h"
#include "data/CoinStore.h"
#include "data/ItemTypeRecord.h"
#include "data/KVStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/Tunables.h"
#include "data/VSStat.h"
#include "levels/LevelManager.h"
#include "platform/core/TextFormat.h"
#include "platform/core/Ui.h"
#include "store/CoinManager.h"
#include "store/StoreResource.h"
#include "support/GameFixture.h"

namespace {

using Owned = KVStore<std::string, bool>;
using Active = KVStore<ItemType, std::string>;

// Adds nothing to GameFixture; it gives these tests their suite name.
class RegistryTest : public GameFixture {};

TEST_F(RegistryTest, FirstStartCreatesTheSixSaveFilesWithTheirDefaults) {
    launch();
    // The registry opens its four stores while the scene is built.
    EXPECT_EQ(savesLogged(), (std::vector<std::string>{"/ccs_test_v1.dat", "/lls_test_v1.dat", "/vss_test_v1.dat",
                                                       "/chlngs_test_v1.dat"}));
    // Checked between launch and the first frame, because these two files must not appear until
    // that frame runs.
    EXPECT_FALSE(std::filesystem::exists(saveFile("/osi_test_v1.dat")));
    EXPECT_FALSE(std::filesystem::exists(saveFile("/at_test_v1.dat")));
    // There is nothing on disk yet, so each store starts from its defaults without a read being
    // logged.
    EXPECT_EQ(readsLogged(), 0);

    // Clearing here leaves only what the first frame writes for the next comparison, which is
    // exact in both order and repeats.
    log.clear();
    frame();
    // The catalogue opens its two at the first scene start, and then marks the basic ball.
    EXPECT_EQ(savesLogged(),
              (std::vector<std::string>{"/osi_test_v1.dat", "/at_test_v1.dat", "/at_test_v1.dat", "/osi_test_v1.dat"}));

    const auto coins = readSave<CoinStore>("/ccs_test_v1.dat");
    // Fatal on purpose: the result is dereferenced on the next line, so the test must stop if the
    // file could not be read.
    ASSERT_TRUE(coins);
    EXPECT_EQ(coins->coin, 50);
    const auto last = readSave<LastLevel>("/lls_test_v1.dat");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->levelId, 0);
    EXPECT_EQ(last->endlessScore, 0);
    const auto vs = readSave<VSStat>("/vss_test_v1.dat");
    ASSERT_TRUE(vs);
    EXPECT_EQ(vs->vswin, 0);
    EXPECT_EQ(vs->vslost, 0);
    const auto challenges = readSave<Challenges>("/chlngs_test_v1.dat");
    ASSERT_TRUE(challenges);
    EXPECT_TRUE(challenges->list.empty());
    const auto owned = readSave<Owned>("/osi_test_v1.dat");
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->dict.size(), 1u);
    // The short circuit keeps Get from being asked for a key that is not there.
    EXPECT_TRUE(owned->IsExists("basicBall") && owned->Get("basicBall"));
    const auto active = readSave<Active>("/at_test_v1.dat");
    ASSERT_TRUE(active);
    EXPECT_EQ(active->dict.size(), 1u);
    EXPECT_EQ(active->Get(ItemType::BallSkin), "basicBall");

    // The running game must agree with the file read above, which also holds 50.
    EXPECT_EQ(CoinManager::GetCoin(), 50);
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0);
}

TEST_F(RegistryTest, SceneReloadKeepsTheOneRegistryAndReadsNoFile) {
    launch();
    frame();
    engine::GameObject* registry = engine->findWithTag("LocalDBManager");
    ASSERT_NE(registry, nullptr);
    // The raw address is kept for identity: if the reload rebuilt the store, equal values could
    // hide it, but the pointer would show it.
    const LocalDatabase<CoinStore>* coinStore = LocalDBManager::coinStore.get();
    const int loads = engine->sceneLoads();
    // Drops the first launch's lines, so the counts below belong to the reload alone.
    log.clear();

    engine->loadScene(0);
    frame();
    frame();

    // Proves that the reload took place; without it, the checks that nothing changed would also
    // pass if loadScene did nothing.
    EXPECT_EQ(engine->sceneLoads(), loads + 1);
    // Reloading the scene must not leave a second registry object. The next check adds that the
    // survivor is the first one, not a replacement.
    EXPECT_EQ(engine->findAllWithTag("LocalDBManager").size(), 1u);
    EXPECT_EQ(engine->findWithTag("LocalDBManager"), registry);
    EXPECT_EQ(LocalDBManager::coinStore.get(), coinStore);
    EXPECT_EQ(readsLogged(), 0);
    EXPECT_TRUE(savesLogged().empty());
    EXPECT_EQ(linesLogged("initialized"), 0);
}

TEST_F(RegistryTest, SecondLaunchReadsBackEverySaveFile) {
    launch();
    frame();
    CoinManager::AddCoin(7);
    // These fields are set straight in memory, so each of the three stores needs its own SaveData
    // call. The coin and the skin changes are expected back after the relaunch with no explicit
    // save here.
    LocalDBManager::lastLevel->store->levelId = 3;
    LocalDBManager::lastLevel->store->endlessScore = 41;
    ASSERT_TRUE(LocalDBManager::lastLevel->SaveData());
    LocalDBManager::vsStat->store->vswin = 2;
    LocalDBManager::vsStat->store->vslost = 5;
    ASSERT_TRUE(LocalDBManager::vsStat->SaveData());
    LocalDBManager::challengesStore->store->list = {"chl2", "chl1"};
    ASSERT_TRUE(LocalDBManager::challengesStore->SaveData());
    StoreResource::OwnStoreItem("tennisBall");
    StoreResource::ActivateItem(ItemType::BallSkin, "tennisBall");

    // Removes the saves made above, so that the empty list expected below speaks only for the
    // second launch.
    log.clear();
    relaunch();
    frame();

    // Four stores are read while the scene is built and the catalogue's two at the first scene
    // start, which is why a frame has to run before this count.
    EXPECT_EQ(readsLogged(), 6);
    // With all files present, no defaults are written and the basic ball is not marked again.
    EXPECT_TRUE(savesLogged().empty());
    // The default of 50 plus the 7 added before the relaunch.
    EXPECT_EQ(LocalDBManager::coinStore->store->coin, 57);
    EXPECT_EQ(LocalDBManager::lastLevel->store->levelId, 3);
    EXPECT_EQ(LocalDBManager::lastLevel->store->endlessScore, 41);
    // The level manager's own copy must follow the stored level, not only the record.
    EXPECT_EQ(LevelManager::levelId, 3);
    EXPECT_EQ(LocalDBManager::vsStat->store->vswin, 2);
    EXPECT_EQ(LocalDBManager::vsStat->store->vslost, 5);
    EXPECT_EQ(LocalDBManager::challengesStore->store->list, (std::vector<std::string>{"chl2", "chl1"}));
    const StoreItemObject* tennis = StoreResource::FindItem("tennisBall");
    ASSERT_NE(tennis, nullptr);
    EXPECT_TRUE(tennis->owned);
    EXPECT_TRUE(tennis->active);
    // Activating the tennis ball moves the active mark but takes nothing away: the basic ball from
    // the first launch stays owned.
    EXPECT_TRUE(StoreResource::FindItem("basicBall")->owned);
    EXPECT_FALSE(StoreResource::FindItem("basicBall")->active);
}

TEST_F(RegistryTest, TunablesAndOpponentNamesStartAtTheirLaunchValues) {
    // Changed by one launch, back at the built-in values for the next.
    launch();
    // The values are static, so they would carry over into the next launch unless the launch
    // itself set them back. Both numbers differ from the built-in 60 and 12.5.
    LocalDBManager::interTimeLimit = 5;
    LocalDBManager::ballSpeed = 3.0f;
    LocalDBManager::firstStart = false;
    LocalDBManager::paused = false;
    relaunch();
    frame();

    EXPECT_EQ(LocalDBManager::interTimeLimit, 60);
    // Exact comparison is sound here because 12.5, 250 and 1 have exact float representations.
    EXPECT_EQ(LocalDBManager::ballSpeed, 12.5f);
    EXPECT_EQ(LocalDBManager::rotSpeed, 250.0f);
    EXPECT_EQ(LocalDBManager::enemySecond, 1.0f);
    EXPECT_EQ(LocalDBManager::enemyChance, 85);
    EXPECT_EQ(LocalDBManager::secureCount, 5);

    const auto& names = LocalDBManager::ballnames;
    // Fatal, because the fixed indexes below reach up to 49.
    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names[0], "Bao");
    EXPECT_EQ(names[23], "Marquitta");
    EXPECT_EQ(names[24], "Marhta");
    EXPECT_EQ(names[25], "Denisha");
    EXPECT_EQ(names[49], "Inez");
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].empty()) << i;
        // Starting at i + 1 compares each pair once, 1225 pairs for 50 names, and never a name
        // with itself.
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]) << i << ", " << j;
    }
}

}  // namespace

TEST_F(RegistryTest, ASaveThatFailsShowsOnScreenUntilTheFileTakesWritesAgain) {
    launch();
    frame();
    engine::GameObject* notice = engine->findByName("saveNotice");
    ASSERT_NE(notice, nullptr);
    auto* text = notice->getComponent<engine::TextLabel>();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->enabled);

    // The coin file's place taken by a folder while the game runs.
    std::filesystem::remove(saveFile("/ccs_test_v1.dat"));
    // The child folder keeps the path a non-empty directory, so it can neither be opened as a file
    // nor be replaced by renaming a file onto it. It is also why the clean-up further down uses
    // remove_all.
    std::filesystem::create_directories(saveFile("/ccs_test_v1.dat") / "in the way");
    log.clear();
    for (int coin = 0; coin < 3; ++coin) CoinManager::AddCoin(1);
    EXPECT_FALSE(LocalDBManager::coinStore->Flush());
    CoinManager::AddCoin(1);
    // The notice is checked only after a frame, which lets the screen catch up with the failed
    // save.
    frame();
    EXPECT_TRUE(text->enabled);
    EXPECT_NE(text->text.find(saveFile("/ccs_test_v1.dat").string()), std::string::npos) << text->text;
    // Four coins were added and a flush was tried while the path was blocked, yet the failure is
    // logged once rather than for every attempt.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 1);
    // 50 at the start, three from the loop and one after the flush: memory keeps counting while
    // the file cannot.
    EXPECT_EQ(CoinManager::GetCoin(), 54);  // play goes on

    std::filesystem::remove_all(saveFile("/ccs_test_v1.dat"));
    // With the folder gone, this change brings the write that succeeds and clears the notice.
    CoinManager::AddCoin(1);
    frame();
    EXPECT_FALSE(text->enabled);
    // The file holds the full total of 55, including the four coins earned while saving failed.
    EXPECT_EQ(readSave<CoinStore>("/ccs_test_v1.dat")->coin, 55);
}

namespace {

// Brings the int and float tunables to double so that one loop can compare them all. A key not
// named in a branch reads as secureCount, so a new tunable needs its own line here.
double fieldOf(std::string_view key) {
    if (key == "interTimeLimit") return LocalDBManager::interTimeLimit;
    if (key == "ballSpeed") return LocalDBManager::ballSpeed;
    if (key == "rotSpeed") return LocalDBManager::rotSpeed;
    if (key == "enemySecond") return LocalDBManager::enemySecond;
    if (key == "enemyChance") return LocalDBManager::enemyChance;
    return LocalDBManager::secureCount;
}

}  // namespace

// A tool sets a tunable by the remote settings' rule: both ends of each safe range are taken,
// the nearest values past them are refused and leave the tunable as it was.
TEST(RegistryTunables, ApplyTunableTakesEachRangesEndsAndRefusesWhatLiesJustOutside) {
    // Six matches the five named branches of fieldOf plus its final return. A tunable added to the
    // table stops the test here until fieldOf knows it.
    ASSERT_EQ(tunables::all().size(), 6u);
    for (const tunables::Tunable& t : tunables::all()) {
        SCOPED_TRACE(t.key);
        // Each tunable starts from the built-in values, so what one pass applied cannot affect the
        // next.
        LocalDBManager::ResetForTests();
        // An integer's nearest outside value is one away. A fraction would not do, because integer
        // text is truncated toward zero and could land back inside the range.
        const double step = t.kind == tunables::Kind::Integer ? 1.0 : 0.01;
        // The default the remote settings register lies in the range.
        EXPECT_GE(t.fallback, t.min);
        EXPECT_LE(t.fallback, t.max);
        for (double end : {t.min, t.max}) {
            std::string error;
            EXPECT_TRUE(LocalDBManager::applyTunable(t.key, engine::shortestText(end), &error)) << error;
            // A float field holds the rounded value, so the expected end is rounded the same way;
            // an end such as 0.1 would otherwise differ from its float form.
            EXPECT_EQ(fieldOf(t.key), t.kind == tunables::Kind::Float ? static_cast<float>(end) : end);
            EXPECT_TRUE(error.empty());
        }
        // The maximum was applied last, so this is the value both refusals must leave in place.
        const double held = fieldOf(t.key);
        for (double outside : {t.min - step, t.max + step}) {
            std::string error;
            EXPECT_FALSE(LocalDBManager::applyTunable(t.key, engine::shortestText(outside), &error));
            EXPECT_EQ(fieldOf(t.key), held);
            EXPECT_EQ(error, std::string(t.key) + ": '" + engine::shortestText(outside) +
                                 "' is outside the safe range " + tunables::rangeText(t));
        }
    }
    // The tunables are static and outlive the test, so they are put back for whichever test runs
    // next.
    LocalDBManager::ResetForTests();
}

// These tests need no running game and use plain TEST. They have a separate suite name because
// GoogleTest does not allow TEST and TEST_F to share one.
TEST(RegistryTunables, ApplyTunableRefusesWhatIsNoNumberOrNoTunable) {
    LocalDBManager::ResetForTests();
    struct Case {
        const char* name;
        const char* text;
        bool taken;
        const char* error;
    };
    // The refused rows cover a number too large for a double, trailing text, a leading space, a
    // NaN, an empty text and a name that differs only in case.
    const Case cases[] = {
        {"secureCount", "7.9", true, ""},  // truncated toward zero, as the remote settings do
        {"ballSpeed", "1e400", false, "ballSpeed: '1e400' is not a number"},
        {"ballSpeed", "13.0x", false, "ballSpeed: '13.0x' is not a number"},
        {"ballSpeed", " 13", false, "ballSpeed: ' 13' is not a number"},
        {"ballSpeed", "nan", false, "ballSpeed: 'nan' is not a number"},
        {"rotSpeed", "", false, "rotSpeed: '' is not a number"},
        {"ballspeed", "13", false, "there is no tunable named 'ballspeed'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = '" + c.text + "'");
        std::string error;
        EXPECT_EQ(LocalDBManager::applyTunable(c.name, c.text, &error), c.taken);
        // The whole message is compared, and for the accepted row it must be empty.
        EXPECT_EQ(error, c.error);
    }
    // The cases run without a reset between them, so these lines check the sum of all rows: only
    // 7.9 was taken, as 7, and the refused ones left both speeds at their built-in values.
    EXPECT_EQ(LocalDBManager::secureCount, 7);
    EXPECT_EQ(LocalDBManager::ballSpeed, 12.5f);
    EXPECT_EQ(LocalDBManager::rotSpeed, 250.0f);
    EXPECT_FALSE(LocalDBManager::applyTunable("ballSpeed", "99"));  // the reason is optional
    LocalDBManager::ResetForTests();
}
