#pragma once

// The whole game with scripted services: ads whose readiness and outcomes a test sets, a remote
// configuration client it scripts and an analytics recorder it reads.

#include <chrono>
#include <memory>
#include <string>

#include "ads/AdManager.h"
#include "platform/core/Engine.h"
#include "platform/services/AnalyticsRecorder.h"
#include "platform/services/Locator.h"
#include "platform/services/ScriptedAds.h"
#include "platform/services/ScriptedRemoteConfig.h"
#include "platform/services/ScriptedReviewPrompt.h"
#include "platform/services/SettingsStore.h"
#include "support/GameFixture.h"

class ServicesFixture : public GameFixture {
protected:
    std::unique_ptr<services::ScriptedAds> ads;
    std::unique_ptr<services::ScriptedRemoteConfig> remote;
    std::unique_ptr<services::AnalyticsRecorder> analytics;
    std::unique_ptr<services::ScriptedReviewPrompt> review;
    // Set before a launch, to script the services it brings.
    std::function<void()> script;

    void bringServices() override {
        ads = std::make_unique<services::ScriptedAds>(engine->mainThread());
        remote = std::make_unique<services::ScriptedRemoteConfig>(engine->mainThread());
        analytics = std::make_unique<services::AnalyticsRecorder>();
        review = std::make_unique<services::ScriptedReviewPrompt>();
        services = {ads.get(), remote.get(), analytics.get(), review.get()};
        if (script) script();
    }

    // A launch at a fixed wall-clock time, run until the scene has started and the remote
    // settings chain has ended.
    void start(engine::Clock::TimePoint at = kLaunchTime) {
        ASSERT_NO_FATAL_FAILURE(launch());
        engine->clock().set(at);
        frames(3);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    AdManager& adManager() { return *engine->findWithTag("AdManager")->getComponent<AdManager>(); }
    services::SettingsStore& settings() { return services::Locator::settings(); }

    // 2024-03-10 12:00:00 UTC.
    static constexpr engine::Clock::TimePoint kLaunchTime{std::chrono::seconds(1710072000)};
};
