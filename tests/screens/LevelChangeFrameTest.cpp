// Every frame drawn around a level change (Retry, Next) shows the scene: the tower, the ball and
// the sky, and the wallet as it stands, never a frame of a scene built but not yet started.

#include <string>

#include "ScreenFixture.h"
#include "platform/render/SceneCollector.h"
#include "run/StairCreator.h"
#include "store/CoinManager.h"

class LevelChangeFrameTest : public ScreenFixture {
protected:
    StairCreator& run() { return *engine->mainCamera()->getComponent<StairCreator>(); }

    // What the frame just stepped would draw: its meshes, and whether the wallet shows the coins.
    struct Drawn {
        std::size_t meshes = 0;
        std::size_t sky = 0;
        bool walletRight = false;
    };
    Drawn drawn() {
        engine::render::SceneFrame scene;
        engine::render::collectScene(*engine, scene);
        Drawn d{scene.meshes.size(), scene.sky.size(), false};
        const std::string coins = std::to_string(CoinManager::GetCoin());
        const auto ui = engine::render::visibleTexts(engine::render::collectUi(*engine, screen()));
        for (const std::string& t : ui) d.walletRight = d.walletRight || t == coins;
        return d;
    }

    // Steps through a level change set off by `press`, checking each frame from the press on.
    void checkFramesAround(const std::string& press) {
        const Drawn before = drawn();
        ASSERT_GT(before.meshes, 10u);
        const int loads = engine->sceneLoads();
        const auto found = reachable(press);
        ASSERT_EQ(found.size(), 1u) << press;
        const glm::vec4 px = screen().toScreen(found.front().rect);
        engine->input().press(px.x + px.z / 2.0f, px.y + px.w / 2.0f);
        for (int i = 0; i < 6; ++i) {
            if (i == 1) engine->input().release();
            frame();
            const Drawn d = drawn();
            EXPECT_GT(d.meshes, 10u) << press << ", frame " << i << " after the press";
            EXPECT_GT(d.sky, 0u) << press << ", frame " << i;
            EXPECT_TRUE(d.walletRight) << press << ", frame " << i << ": the wallet shows " << CoinManager::GetCoin();
        }
        EXPECT_EQ(engine->sceneLoads(), loads + 1) << press << " changed the level";
    }
};

TEST_F(LevelChangeFrameTest, NoFrameWithoutTheSceneAtARetryOrANextLevel) {
    ASSERT_NO_FATAL_FAILURE(prepare(0, 0, 120));
    script = [this] { ads->rewardedReady = false; };
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(tap("PLAY"));
    frames(10);
    run().EndGame(false);
    for (int i = 0; i < 120 && !shows("Retry"); ++i) frame();
    ASSERT_NO_FATAL_FAILURE(checkFramesAround("Retry"));
    frames(10);
    run().EndGame(true);
    for (int i = 0; i < 600 && !shows("Next"); ++i) frame();
    ASSERT_NO_FATAL_FAILURE(checkFramesAround("Next"));
}
