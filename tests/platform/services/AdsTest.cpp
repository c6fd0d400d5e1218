/*
 * Checks how rewarded-ad outcomes travel: finishing an ad puts the outcome on a main-thread queue,
 * and subscribers hear of it when that queue is drained. The queue is declared before the ads
 * object that refers to it, so it is destroyed after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "platform/services/ScriptedAds.h"

using services::ScriptedAds;

TEST(Ads, OutcomesReachSubscribersOnlyWhenTheMainThreadDrainsItsQueue) {
    engine::MainThreadQueue queue;
    ScriptedAds ads(queue);
    std::vector<std::string> seen;
    ads.subscribeRewardedCompleted(
        [&](const std::string& n, const std::string& l) { seen.push_back("done " + n + " " + l); });
    const int skip =
        ads.subscribeRewardedSkipped([&](const std::string&, const std::string&) { seen.push_back("skip"); });

    // Reported from another thread, as a package's own thread would.
    std::thread([&] { ads.finishRewarded(ScriptedAds::Outcome::Completed); }).join();
    ads.finishRewarded(ScriptedAds::Outcome::Skipped);
    EXPECT_TRUE(seen.empty());
    queue.drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"done scripted rewarded", "skip"}));

    ads.unsubscribe(skip);
    ads.finishRewarded(ScriptedAds::Outcome::Skipped);
    queue.drain();
    EXPECT_EQ(seen.size(), 2u);
}

TEST(Ads, AnOutcomeStillQueuedWhenThePackageGoesReachesNobody) {
    engine::MainThreadQueue queue;
    int calls = 0;
    {
        ScriptedAds ads(queue);
        ads.subscribeRewardedCompleted([&](const std::string&, const std::string&) { ++calls; });
        ads.showRewarded();
    }
    // The queued outcome outlives its ScriptedAds: drain() still counts one entry, but running it
    // must not reach the subscriber, so calls stays 0.
    EXPECT_EQ(queue.drain(), 1);
    EXPECT_EQ(calls, 0);
}
