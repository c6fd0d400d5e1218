#pragma once

#include <chrono>

#include "platform/services/RemoteConfig.h"
#include "platform/services/RemoteConfigValues.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

// A remote configuration client whose dependency check and fetch a test scripts. By default
// the dependencies are there and the fetch fails as it does with no network.
class ScriptedRemoteConfig : public RemoteConfig {
public:
    enum class FetchOutcome { Success, Throttled, Error, Canceled, Pending };

    explicit ScriptedRemoteConfig(engine::MainThreadQueue& mainThread) : mainThread_(mainThread) {}

    DependencyStatus dependencies = DependencyStatus::Available;
    FetchOutcome outcome = FetchOutcome::Error;
    RemoteConfigValues::Map served;         // what a successful fetch brings
    FetchInfo::TimePoint now{};             // the fetch time a success records
    FetchInfo::TimePoint throttledUntil{};  // for a throttled outcome

    int fetches = 0;
    std::chrono::seconds lastCacheExpiry{-1};
    std::vector<ConfigDefault> defaultsSet;

    void checkDependencies(std::function<void(DependencyStatus)> then) override;
    void setDefaults(std::vector<ConfigDefault> defaults) override;
    void fetch(std::chrono::seconds cacheExpiry, std::function<void(TaskEnd)> then) override;
    FetchInfo fetchInfo() const override { return info_; }
    bool activate() override { return values_.activate(); }
    double getDouble(std::string_view key) const override { return values_.getDouble(key); }
    std::string getString(std::string_view key) const override { return values_.getString(key); }

private:
    engine::MainThreadQueue& mainThread_;
    RemoteConfigValues values_;
    FetchInfo info_;
};

}  // namespace services
