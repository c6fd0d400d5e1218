// The bot plays the whole loop through the pointer, as a finger would: the chest, the continue
// offer at most once a run, retry, next; and the game binary's runs, summary and saves, checked
// with ringhop-save.

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/BotHand.h"
#include "run/RunEndFixture.h"

namespace {

struct Output {
    int code = -1;
    std::string out, err;
};

Output run(const std::string& args, const std::string& errFile) {
    const std::string cmd = args + " 2>" + errFile;
    Output o;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return o;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) o.out += buf;
    o.code = WEXITSTATUS(pclose(p));
    std::ifstream err(errFile);
    o.err.assign(std::istreambuf_iterator<char>(err), {});
    return o;
}

// The last line of the output, read as JSON.
nlohmann::json lastJson(const std::string& out) {
    const std::size_t end = out.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const std::size_t newline = out.rfind('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return nlohmann::json::parse(out.substr(start, end + 1 - start), nullptr, false);
}

// What ringhop-save reads in a save file: its record's fields.
nlohmann::json dumped(const std::filesystem::path& file) {
    const Output o = run(std::string(RINGHOP_BIN_DIR) + "/ringhop-save dump " + file.string(), "/dev/null");
    const nlohmann::json j = lastJson(o.out);
    return j.is_object() && j.contains("value") ? j["value"] : nlohmann::json();
}

}  // namespace

class BotHandTest : public RunEndFixture {
protected:
    BotHand& hand() { return *engine->findByName("AutoPlayer")->getComponent<BotHand>(); }

    // The ball falls onto the finisher, as after a missed stair.
    void dropOntoTheFinisher() {
        const glm::vec3 p = sc().ball->transform.position();
        sc().ball->transform.setPosition({p.x, sc().finisher->transform.position().y + 0.5f, p.z});
        ball().speed = -5.0f;
    }

    template <class Done>
    bool playUntil(Done done, double seconds) {
        const double until = engine->time() + seconds;
        while (!done() && engine->time() < until) frame();
        return done();
    }
};

TEST_F(BotHandTest, TakesTheContinueOfferOnceARunThenRetriesAndOnAWinPressesNextOverTheBoost) {
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, true, false, true}));
    play(4.0);
    ASSERT_GT(sc().colCount, 0);
    dropOntoTheFinisher();
    ASSERT_TRUE(playUntil([&] { return sc().finish; }, 1.0));
    EXPECT_TRUE(shown(failScreen().continueButton));
    // The bot reads the screen for a moment, presses, and the ad's reward resumes the run.
    ASSERT_TRUE(playUntil([&] { return !sc().finish; }, 3.0));
    EXPECT_EQ(ads->rewardedShown, 1);
    EXPECT_TRUE(hand().continueTaken());

    play(2.0);
    dropOntoTheFinisher();
    ASSERT_TRUE(playUntil([&] { return sc().finish; }, 1.0));
    EXPECT_FALSE(shown(failScreen().continueButton));
    const int loads = engine->sceneLoads();
    ASSERT_TRUE(playUntil([&] { return engine->sceneLoads() > loads; }, 3.0));
    EXPECT_EQ(ads->rewardedShown, 1);
    EXPECT_EQ(analytics->named("Button_Clicked").size(), 1u);

    // The next run, won: the coin-boost offer shows, the bot waits for the next button.
    ASSERT_TRUE(playUntil([&] { return sc().successFinish; }, 120.0));
    ASSERT_TRUE(playUntil([&] { return shown(sc().levelEndSuccessUI); }, 5.0));
    EXPECT_TRUE(shown(successScreen().coinButton));
    const int wonLoads = engine->sceneLoads();
    ASSERT_TRUE(playUntil([&] { return engine->sceneLoads() > wonLoads; }, 5.0));
    EXPECT_EQ(ads->rewardedShown, 1);
    EXPECT_EQ(lastLevelOnDisk().levelId, 1);
    EXPECT_EQ(analytics->named("Button_Clicked").back().parameters[0].value,
              (decltype(services::EventParameter::value){"next_level"}));
}

TEST_F(BotHandTest, AfterAnAdOverTheRunTheBotTapsTheOverlayToGoOn) {
    ASSERT_NO_FATAL_FAILURE(startRun({Levels, 0, false, false, true}));
    play(2.0);
    ads->showingFullScreen = true;
    for (int i = 0; i < 180; ++i) frame();  // three seconds of an ad, the run held
    EXPECT_EQ(engine->timeScale(), 0.0f);
    const int colCount = sc().colCount;
    ads->showingFullScreen = false;
    int framesToResume = 0;
    while (engine->timeScale() == 0.0f && framesToResume < 120) {
        frame();
        ++framesToResume;
    }
    ASSERT_EQ(engine->timeScale(), 1.0f) << "the bot taps the pause overlay, as a player would";
    EXPECT_GT(framesToResume, 5) << "after a moment's reaction";
    ASSERT_TRUE(playUntil([&] { return sc().colCount > colCount; }, 10.0)) << "and climbs on";
}

TEST_F(BotHandTest, ATappedChestPaysOutBeforeTheBotGoesOn) {
    ASSERT_NO_FATAL_FAILURE(startRun({Multi, 0, false, false, true}));
    ASSERT_TRUE(playUntil([&] { return sc().finish; }, 150.0));
    ASSERT_TRUE(sc().successFinish) << "the opponent won this one";
    EXPECT_TRUE(shown(sc().tapToCollect_chestTap));
    ASSERT_TRUE(playUntil([&] { return !sc().chestExists; }, 3.0));
    const int loads = engine->sceneLoads();
    const int coins = sc().oldCurrentCoin;
    EXPECT_GE(coins, 50);
    ASSERT_TRUE(playUntil([&] { return engine->sceneLoads() > loads; }, 10.0));
    EXPECT_EQ(walletOnDisk(), 50 + coins);
    EXPECT_EQ(tallyOnDisk().vswin, 1);
}

TEST_F(BotHandTest, AnEndlessEndSavesTheBestScoreAndTheBotRetriesOnceThePayoutIsDone) {
    ASSERT_NO_FATAL_FAILURE(startRun({Endless, 0, false, false, true}));
    ASSERT_TRUE(playUntil([&] { return sc().colCount >= 15; }, 60.0));
    const int coins = sc().currentCoin;
    dropOntoTheFinisher();
    ASSERT_TRUE(playUntil([&] { return sc().finish; }, 1.0));
    const int score = sc().score;
    const int loads = engine->sceneLoads();
    ASSERT_TRUE(playUntil([&] { return engine->sceneLoads() > loads; }, 5.0));
    EXPECT_EQ(walletOnDisk(), 50 + coins);
    const nlohmann::json saved = dumped(saveFile("/lls_test_v1.dat"));
    EXPECT_EQ(saved["endlessScore"], score);
    EXPECT_EQ(score, 10 * 15);
}

TEST(GameBinary, ThreeBotRunsOnAFreshDataDirectoryWinLevelsOneToThreeAndBankEveryCoin) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ringhop-binary-runs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string data = (dir / "data").string();
    const std::string base = std::string(RINGHOP_BIN_DIR) + "/ringhop --headless --autoplay --summary --data-dir " +
                             data + " --config-dir " + (dir / "config").string();

    // The coin lines are information: --verbose shows them on the console beside the log file.
    const Output levels = run(base + " --runs 3 --verbose", (dir / "levels.log").string());
    ASSERT_EQ(levels.code, 0) << levels.err;
    const nlohmann::json j = lastJson(levels.out);
    EXPECT_EQ(j["runs"], 3);
    EXPECT_EQ(j["ended"], "success");
    EXPECT_EQ(j["level"], 2);
    EXPECT_EQ(j["levelId"], 3);
    // Every coin goes in on its own, the balance logged each time.
    std::istringstream lines(levels.err);
    int paid = 0, last = 50;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("coincount")) {
            ++paid;
            const int now = std::stoi(line.substr(9));
            EXPECT_EQ(now, last + 1);
            last = now;
        }
    EXPECT_GT(paid, 3 * 20);
    EXPECT_EQ(j["wallet"], 50 + paid);
    EXPECT_EQ(dumped(data + "/ccs_test_v1.dat")["coin"], 50 + paid);
    EXPECT_EQ(dumped(data + "/lls_test_v1.dat")["levelId"], 3);

    // A VS run adds one result, won or lost, to the tally.
    const Output vs = run(base + " --mode vs --quiet", (dir / "vs.log").string());
    ASSERT_EQ(vs.code, 0) << vs.err;
    const nlohmann::json tally = dumped(data + "/vss_test_v1.dat");
    EXPECT_EQ(tally["vswin"].get<int>() + tally["vslost"].get<int>(), 1);
    EXPECT_EQ(lastJson(vs.out)["vswin"], tally["vswin"]);
    EXPECT_EQ(lastJson(vs.out)["vslost"], tally["vslost"]);

    // Endless play left to itself ends on the finisher; its score is the best so far.
    const std::string endless = std::string(RINGHOP_BIN_DIR) +
                                "/ringhop --headless --mode endless --summary --quiet --data-dir " + data +
                                " --config-dir " + (dir / "config").string();
    const Output e = run(endless, (dir / "endless.log").string());
    ASSERT_EQ(e.code, 0) << e.err;
    const nlohmann::json ended = lastJson(e.out);
    EXPECT_EQ(ended["ended"], "failure");
    EXPECT_EQ(ended["runs"], 1);
    EXPECT_EQ(dumped(data + "/lls_test_v1.dat")["endlessScore"], ended["score"]);
    EXPECT_EQ(ended["endlessScore"], ended["score"]);
    EXPECT_EQ(ended["levelId"], 3);  // the saved progress, which endless play leaves alone
    std::filesystem::remove_all(dir);
}
