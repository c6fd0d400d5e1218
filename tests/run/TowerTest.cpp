#include <cmath>
#include <set>
#include <stdexcept>

#include "actors/CircleGold.h"
#include "data/LastLevel.h"
#include "data/LocalDBManager.h"
#include "data/LocalDatabase.h"
#include "levels/LevelManager.h"
#include "platform/core/Assert.h"
#include "platform/core/MeshRenderer.h"
#include "platform/services/Locator.h"
#include "platform/services/SettingsStore.h"
#include "support/SceneFixture.h"

namespace {

float localYaw(const engine::GameObject& o) { return o.transform.localEulerAngles().y; }

float wrapped(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// The distance between two angles round the circle, in [0, 180].
float angleGap(float a, float b) {
    const float d = wrapped(a - b);
    return std::min(d, 360.0f - d);
}

std::vector<engine::GameObject*> coinRings(engine::Engine& e) {
    std::vector<engine::GameObject*> rings;
    for (const auto& o : e.objects())
        if (o->getComponent<CircleGold>()) rings.push_back(o.get());
    return rings;
}

engine::GameObject* finishMarker(engine::Engine& e) { return e.findByName("finish"); }

}  // namespace

using TowerTest = SceneFixture;

TEST_F(TowerTest, LevelsTowerHasTheLevelsRingsCoinSpiralAndFinishMarker) {
    start({}, {"10,40,70,100,130"});
    tick();
    StairCreator& s = sc();
    ASSERT_EQ(s.maxcount, 5);
    ASSERT_EQ(s.stairlist.size(), 5u);
    ASSERT_EQ(s.stairs.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        engine::GameObject& r = ring(i);
        EXPECT_EQ(r.parent(), s.Cylinder.get());
        EXPECT_NEAR(r.transform.position().y, 2.0f * (i + 1), 1e-5f);
        EXPECT_NEAR(localYaw(r), 10.0f + 30.0f * i, 1e-3f);
        EXPECT_EQ(r.getComponent<StairBase>()->last, i == 4);
        // The stair piece's top is at the ring's height, 1.6 out along the ring's own forward.
        const glm::vec3 p = stairOf(r).transform.position();
        EXPECT_NEAR(p.y, 2.0f * (i + 1), 1e-5f);
        EXPECT_NEAR(std::hypot(p.x, p.z), 1.6f, 1e-4f);
    }
    EXPECT_FLOAT_EQ(s.lastAng, 130.0f);

    auto rings = coinRings(*engine);
    ASSERT_EQ(rings.size(), 57u);
    std::sort(rings.begin(), rings.end(),
              [](auto* a, auto* b) { return a->transform.position().y < b->transform.position().y; });
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(rings[i]->transform.position().y, 10.0f + 0.7f * (i + 1), 1e-4f);
        EXPECT_LT(angleGap(localYaw(*rings[i]), 10.0f * i), 1e-3f);
        EXPECT_FALSE(rings[i]->getComponent<CircleGold>()->gold->activeSelf());
    }
    // The spiral starts at the top ring's angle and turns by one step of 2 to 9 degrees, one
    // way or the other.
    const float step = wrapped(localYaw(*rings[7]) - localYaw(*rings[6]) + 180.0f) - 180.0f;
    EXPECT_GE(std::abs(step), 2.0f - 1e-3f);
    EXPECT_LE(std::abs(step), 9.0f + 1e-3f);
    EXPECT_NEAR(std::round(step), step, 1e-3f);
    for (int j = 5; j <= 55; ++j) {
        engine::GameObject& r = *rings[j + 1];
        EXPECT_NEAR(r.transform.position().y, 10.0f + 0.7f * (j + 2), 1e-4f);
        EXPECT_LT(angleGap(localYaw(r), 130.0f + (j - 5) * step), 2e-3f) << j;
        EXPECT_TRUE(r.getComponent<CircleGold>()->gold->activeSelf());
        EXPECT_EQ(r.getComponent<CircleGold>()->index(), j + 1);
    }
    ASSERT_NE(finishMarker(*engine), nullptr);
    EXPECT_NEAR(finishMarker(*engine)->transform.position().y, 11.0f, 1e-5f);
    EXPECT_TRUE(s.MultiStair->activeSelf());
    EXPECT_FALSE(s.enemyBall->activeSelf());
}

TEST_F(TowerTest, OneRingLevelAndEqualAngles) {
    start({}, {"77", "5,5,5"});
    tick();
    EXPECT_EQ(sc().stairlist.size(), 1u);
    EXPECT_TRUE(ring(0).getComponent<StairBase>()->last);
    EXPECT_NEAR(finishMarker(*engine)->transform.position().y, 3.0f, 1e-5f);
    float lowest = 1e9f;
    for (auto* r : coinRings(*engine)) lowest = std::min(lowest, r->transform.position().y);
    EXPECT_NEAR(lowest, 2.7f, 1e-4f);
}

TEST_F(TowerTest, VsTowerDrawsALevelFrom10To94AndPlacesTheChest) {
    std::set<int> drawn;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        TearDown();
        SetUp();
        GameConfig c;
        c.mode = Multi;
        c.seed = seed;
        start(c);
        tick();
        StairCreator& s = sc();
        drawn.insert(s.activeLevelId);
        EXPECT_GE(s.activeLevelId, 10);
        EXPECT_LE(s.activeLevelId, 94);
        EXPECT_EQ(LevelManager::levelId, 0);
        const Level& level = LevelManager::levels.at(s.activeLevelId);
        ASSERT_EQ(s.maxcount, level.count);
        for (int i = 0; i < s.maxcount; ++i) {
            EXPECT_EQ(ring(i).getComponent<StairBase>()->id, i);
            EXPECT_FALSE(ring(i).getComponent<StairBase>()->last);
        }
        ASSERT_TRUE(s.chest);
        EXPECT_TRUE(s.chestExists);
        EXPECT_NEAR(s.chest->transform.position().y, 2.0f * level.count + 1.25f, 1e-5f);
        EXPECT_NEAR(s.chest->transform.eulerAngles().y, 180.0f, 1e-3f);
        EXPECT_EQ(s.chest->parent(), nullptr);
        EXPECT_TRUE(coinRings(*engine).empty());
        EXPECT_TRUE(s.enemyBall->activeSelf());
        // The chest's landing platform stands in the ball's column, above the top ring.
        engine::GameObject* platform = s.chest->find("stair");
        ASSERT_NE(platform, nullptr);
        const glm::vec3 p = platform->transform.position();
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.z, 1.6f, 1e-4f);
    }
    EXPECT_GT(drawn.size(), 3u);
}

TEST_F(TowerTest, EndlessTowerStartsWithTenRingsByTheAngleRule) {
    GameConfig c;
    c.mode = Endless;
    start(c);
    tick();
    StairCreator& s = sc();
    ASSERT_EQ(s.stairs.size(), 10u);
    EXPECT_TRUE(s.stairlist.empty());
    EXPECT_EQ(s.maxcount, 0);
    EXPECT_EQ(s.endlessLastCol, 11);
    float previous = 0.0f;
    for (int i = 0; i < 10; ++i) {
        const engine::GameObject& r = *s.stairs[static_cast<std::size_t>(i)];
        EXPECT_NEAR(r.transform.position().y, 2.0f * (i + 1), 1e-5f);
        // Angles are integers and never wrapped, so the local turn read back may differ by 360.
        const float yaw = localYaw(r);
        const float step = std::abs(wrapped(yaw - previous + 180.0f) - 180.0f);
        EXPECT_GE(step, 20.0f - 1e-3f) << i;
        EXPECT_LT(step, 60.0f) << i;
        previous = yaw;
    }
    EXPECT_LT(angleGap(static_cast<float>(s.startAngle), previous), 1e-3f);
    EXPECT_FALSE(s.levelProgress->activeSelf());
    EXPECT_TRUE(s.scoreText->enabled);
    EXPECT_EQ(finishMarker(*engine), nullptr);
}

TEST_F(TowerTest, EndlessDifficultyFollowsTheRingNumber) {
    GameConfig c;
    c.mode = Endless;
    start(c);
    tick();
    StairCreator& s = sc();
    // Ring N is drawn with the bounds in force when endlessLastCol is N.
    struct Bounds {
        int from, min, max;
    };
    const Bounds table[] = {{1, 20, 60}, {21, 35, 80}, {35, 25, 150}, {50, 15, 180}, {75, 35, 250}};
    auto boundsFor = [&](int n) {
        Bounds b = table[0];
        for (const Bounds& t : table)
            if (n >= t.from) b = t;
        return b;
    };
    int previous = s.startAngle;
    bool sawWide = false;
    for (int landing = 1; landing <= 100; ++landing) {
        const int ringNumber = s.endlessLastCol;
        s.ColIncrease(stairOf(*s.stairs.back()));
        if (landing < 4) continue;
        const int step = std::abs(s.startAngle - previous);
        const Bounds b = boundsFor(ringNumber);
        EXPECT_GE(step, b.min) << "ring " << ringNumber;
        EXPECT_LT(step, b.max) << "ring " << ringNumber;
        sawWide |= step > 180;
        previous = s.startAngle;
        // The new ring stands at its angle relative to the tower, however far it is turned.
        const engine::GameObject& newest = *s.stairs.back();
        EXPECT_LT(angleGap(localYaw(newest), static_cast<float>(s.startAngle)), 1e-2f) << ringNumber;
        EXPECT_NEAR(newest.transform.position().y, 2.0f * (ringNumber + s.lastIndex), 1e-4f);
        s.Cylinder->transform.setEulerAngles({0, 37.0f * landing, 0});
    }
    EXPECT_TRUE(sawWide);
    EXPECT_EQ(s.stairs.size(), 16u);  // grows from the fourth landing, trims from the tenth
}

TEST_F(TowerTest, HighScoreMovesIntoTheLastLevelRecord) {
    struct Case {
        int stored;  // -1: absent
        int record;
        int expectRecord;
        bool logs;
    };
    const Case cases[] = {{-1, 300, 300, false}, {0, 300, 300, false}, {7, 300, 7, true}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        start();
        LocalDBManager::lastLevel->store->endlessScore = c.record;
        if (c.stored >= 0) services::Locator::settings().setInt("highScore", c.stored);
        engine::LogCapture log;
        engine->loadScene(0);
        tick(2);
        EXPECT_EQ(LocalDBManager::lastLevel->store->endlessScore, c.expectRecord);
        EXPECT_EQ(log.contains("tesd"), c.logs);
        EXPECT_EQ(services::Locator::settings().getInt("highScore", -1), c.stored < 0 ? -1 : 0);
    }
}

TEST_F(TowerTest, TheBallWearsTheActiveSkinAndTheSkyAColourOfThePalette) {
    start();
    tick();
    EXPECT_EQ(sc().ball->getComponent<engine::MeshRenderer>()->material.name, "basicBall");
    const engine::Color sky = sc().topGra->color;
    bool inPalette = false;
    for (const engine::Color& c : sc().colors) inPalette |= c.r == sky.r && c.g == sky.g && c.b == sky.b;
    EXPECT_TRUE(inPalette);
}

// Every run starts with the first ring's stair a short drag from the ball, on the side it
// already stands, however the level text turns it; the rings keep their angles to each other.
TEST_F(TowerTest, EveryRunStartsWithTheFirstStairAShortDragFromTheBall) {
    struct Case {
        int mode;
        std::string first;  // the first level's text
        float expected;     // the first stair's yaw from the ball's column
    };
    const Case cases[] = {
        {Levels, "0,40", 30.0f},     {Levels, "30,70", 30.0f},    {Levels, "179,219", 30.0f},
        {Levels, "180,220", 30.0f},  {Levels, "181,221", -30.0f}, {Levels, "359,39", -30.0f},
        {Levels, "-90,-50", -30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        TearDown();
        SetUp();
        GameConfig config;
        config.mode = c.mode;
        start(config, {c.first});
        tick();
        const float yaw = wrapped(ring(0).transform.yaw() + 180.0f) - 180.0f;
        EXPECT_NEAR(yaw, c.expected, 1e-3f);
        EXPECT_LT(angleGap(ring(1).transform.yaw() - ring(0).transform.yaw(), 40.0f), 1e-3f);
    }
    // VS and endless runs draw their towers; the first stair still starts 30 degrees away.
    for (int mode : {Multi, Endless}) {
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            TearDown();
            SetUp();
            GameConfig config;
            config.mode = mode;
            config.seed = seed;
            start(config);
            tick();
            EXPECT_NEAR(angleGap(sc().stairs.front()->transform.yaw(), 0.0f), 30.0f, 1e-3f) << mode << " " << seed;
        }
    }
}

namespace {

struct WiringFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void throwWiringFault(const char* condition, const char*, int) { throw WiringFault(condition); }

}  // namespace

// A scene that leaves out what the run relies on is a bug in its builder: the run stops at its
// start with an assertion instead of running on and silently showing nothing.
TEST_F(TowerTest, ARunOnASceneMissingAPieceItReliesOnStopsAtItsStart) {
    const struct {
        const char* piece;
        void (*leaveOut)(StairCreator&);
    } cases[] = {
        {"the ball", [](StairCreator& s) { s.ball = nullptr; }},
        {"the ring template", [](StairCreator& s) { s.CircleStair = nullptr; }},
        {"the failed level's screen", [](StairCreator& s) { s.levelEndFailUI = nullptr; }},
        {"the won level's percentage", [](StairCreator& s) { s.percentage_levelEndSuccessUI = nullptr; }},
    };
    for (const auto& c : cases) {
        start();
        c.leaveOut(sc());
        const engine::AssertHandler before = engine::setAssertHandler(throwWiringFault);
        EXPECT_THROW(tick(), WiringFault) << c.piece;
        engine::setAssertHandler(before);
        game.reset();
        engine.reset();
    }
}

TEST_F(TowerTest, TheTowerKeepsItsStackPromiseThroughLandingsTurnsTrimsAndGrowth) {
    // The scene walk searches the tower's rings by height: in every game type, after each of
    // many landings (which trim the foot and, endless, grow the top) on a tower turned each
    // time, its reaching children are one run, all of one reach, on its axis and climbing.
    for (const int mode : {Levels, Endless, Multi}) {
        GameConfig c;
        c.mode = mode;
        start(c, {});
        tick();
        StairCreator& s = sc();
        ASSERT_TRUE(s.Cylinder->stackedChildren);
        int checked = 0;
        for (int landing = 0; landing <= 30; ++landing) {
            if (landing > 0) {
                while (!s.stairs.empty() && !s.stairs.front()) s.stairs.pop_front();
                if (s.stairs.empty() || s.finish) break;
                s.ColIncrease(stairOf(*s.stairs.front()));
                s.Cylinder->transform.setEulerAngles({0, 53.0f * static_cast<float>(landing), 0});
                tick();
            }
            const std::vector<engine::GameObject*>& children = s.Cylinder->children();
            std::size_t first = 0;
            while (first < children.size() && !(children[first]->drawReach > 0.0f)) ++first;
            std::size_t last = children.size();
            while (last > first && !(children[last - 1]->drawReach > 0.0f)) --last;
            if (first == last) continue;  // a levelled tower climbed to its top is all trimmed away
            ++checked;
            for (std::size_t i = first; i < last; ++i) {
                const engine::GameObject& r = *children[i];
                const glm::vec3 p = r.transform.localPosition();
                EXPECT_EQ(r.drawReach, children[first]->drawReach) << mode << " landing " << landing << " child " << i;
                EXPECT_LT(std::abs(p.x) + std::abs(p.z), 0.01f) << mode << " landing " << landing << " child " << i;
                if (i > first) {
                    EXPECT_GT(p.y, children[i - 1]->transform.localPosition().y) << mode << " landing " << landing;
                }
            }
        }
        EXPECT_GE(checked, 15) << mode;
    }
}
