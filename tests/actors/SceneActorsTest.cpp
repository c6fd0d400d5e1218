/*
 * Starts a scene through the fixture and checks what the small display actors leave on their
 * objects: ring shades, bird flight, the wallet and level labels, and the opponent's name plate.
 * The tests let the scene run with tick() or frames() before reading, since scene start and later
 * frames produce the state they check. Where a label follows saved data, the test writes the
 * static store directly and waits for the label to catch up.
 */
#include "actors/Bird.h"
#include "actors/CircleGold.h"
#include "actors/CoinLabel.h"
#include "actors/LevelProgressUI.h"
#include "actors/PlayerName.h"
#include "data/CoinStore.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "levels/LevelManager.h"
#include "store/CoinManager.h"
#include "support/SceneFixture.h"

using SceneActorsTest = SceneFixture;

TEST_F(SceneActorsTest, CoinRingsShowCoinsAndShadeByIndex) {
    start();
    tick();
    engine::GameObject& ringObject = engine->instantiate(*engine->resources().findTemplate("CircleGold"));
    auto* ring = ringObject.getComponent<CircleGold>();
    struct Case {
        bool show;
        int index;
        float shade;
    };
    // The shade drops by 0.013 per index: 1 - 4 * 0.013 = 0.948 and 1 - 56 * 0.013 = 0.272. One
    // ring serves all cases, so index 0 after index 4 also requires Init to restore full
    // brightness.
    const Case cases[] = {{false, 3, 1.0f}, {true, 4, 0.948f}, {true, 0, 1.0f}, {true, 56, 0.272f}};
    for (const Case& c : cases) {
        ring->Init(c.show, c.index);
        EXPECT_EQ(ring->gold->activeSelf(), c.show);
        const engine::Color col = ring->mesh->material.color;
        EXPECT_NEAR(col.r, c.shade, 1e-3f) << c.index;
        EXPECT_EQ(col.r, col.g);
        EXPECT_EQ(col.a, 1.0f);
    }
}

TEST_F(SceneActorsTest, BirdsStartAtRandomAndFlyTowardNegativeZ) {
    start();
    tick();
    auto birds = std::vector<engine::GameObject*>();
    for (const auto& o : engine->objects())
        if (o->getComponent<Bird>()) birds.push_back(o.get());
    ASSERT_FALSE(birds.empty());
    for (auto* b : birds) {
        const glm::vec3 p = b->transform.position();
        // Start heights are whole numbers from 3 to 29, and flight leaves them unchanged.
        EXPECT_EQ(p.y, std::round(p.y));
        EXPECT_GE(p.y, 3.0f);
        EXPECT_LE(p.y, 29.0f);
        // Started 5 to 14 beyond its height, then one tick of flight.
        EXPECT_GE(p.z + 2.4f * 0.02f, p.y + 5.0f - 1e-4f);
        EXPECT_LE(p.z + 2.4f * 0.02f, p.y + 14.0f + 1e-4f);
    }
    const float z = birds[0]->transform.position().z;
    // Fifty ticks of 0.02 s make one second, so the bird covers 2.4 units.
    tick(50);
    EXPECT_NEAR(birds[0]->transform.position().z, z - 2.4f, 1e-3f);
}

TEST_F(SceneActorsTest, LabelsShowTheWalletAndTheStoredLevel) {
    start();
    LocalDBManager::lastLevel->store->levelId = 6;
    ASSERT_TRUE(LocalDBManager::lastLevel->SaveData());
    tick();
    // The catalogue loads the stored level before the progress labels read it.
    auto* progress = sc().levelProgress->getComponent<LevelProgressUI>();
    // The stored id counts from zero: 6 is shown as level 7, with 8 next.
    EXPECT_EQ(progress->low->text, "7");
    EXPECT_EQ(progress->high->text, "8");

    auto* wallet = engine->findByName("CoinLabel")->getComponent<CoinLabel>();
    EXPECT_EQ(wallet->coinText->text, "50");
    LocalDBManager::coinStore->store->coin = 75;  // whatever changes the balance
    frames(1);
    EXPECT_EQ(wallet->coinText->text, "75");
}

TEST_F(SceneActorsTest, EndlessAndVsKeepTheLevelNumbersTheSceneGave) {
    for (int mode : {Endless, Multi}) {
        // gtest sets the fixture up once per test, so each mode gets its fresh engine by hand.
        TearDown();
        SetUp();
        GameConfig c;
        c.mode = mode;
        start(c);
        tick();
        for (const auto& o : engine->objects())
            if (auto* p = o->getComponent<LevelProgressUI>()) {
                EXPECT_EQ(p->low->text, "1");
                EXPECT_EQ(p->high->text, "2");
            }
    }
}

TEST_F(SceneActorsTest, TheOpponentsNameFacesTheCamera) {
    GameConfig c;
    c.mode = Multi;
    start(c);
    frames(2);
    engine::GameObject* nick = sc().enemyBall->find("nickname");
    ASSERT_NE(nick, nullptr);
    ASSERT_NE(nick->getComponent<PlayerName>(), nullptr);
    const glm::vec3 toCamera = glm::normalize(engine->mainCamera()->transform.position() - nick->transform.position());
    // The dot product of two unit directions is the cosine of their angle, so 0.999 allows about
    // 2.6 degrees.
    EXPECT_GT(glm::dot(nick->transform.forward(), toCamera), 0.999f);
}
