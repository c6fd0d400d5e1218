#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpUrl.h"
#include "platform/services/RemoteConfig.h"
#include "platform/services/RemoteConfigValues.h"

namespace engine {
class MainThreadQueue;
}

namespace services {

// The remote configuration client: fetches a JSON object of keys and values (see
// parseRemoteDocument) from an http or https address through the platform's HttpClient, off
// the frame and within the limits of HttpLimits. A 429 answer with Retry-After throttles fetches until then; any other
// failure, a timeout, a body over 64 KiB or a bad document is an error. Without an address a
// fetch fails at once as an error.
//
// Activated values are kept in `directory`/remote-config.json, written whole through a spare
// file, and are the active ones at the next launch until a new fetch is activated.
class HttpRemoteConfig : public RemoteConfig {
public:
    using Clock = std::chrono::system_clock;

    // Without a client of its own it makes the platform's (makeHttpClient).
    HttpRemoteConfig(engine::MainThreadQueue& mainThread, std::optional<HttpUrl> url, std::string directory,
                     HttpLimits limits = {}, std::unique_ptr<HttpClient> client = nullptr);
    ~HttpRemoteConfig() override;

    void checkDependencies(std::function<void(DependencyStatus)> then) override;
    void setDefaults(std::vector<ConfigDefault> defaults) override;
    void fetch(std::chrono::seconds cacheExpiry, std::function<void(TaskEnd)> then) override;
    FetchInfo fetchInfo() const override { return info_; }
    bool activate() override;
    double getDouble(std::string_view key) const override { return values_.getDouble(key); }
    std::string getString(std::string_view key) const override { return values_.getString(key); }

    const std::string& storePath() const { return storePath_; }
    // The wall clock, replaceable by tests.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    // How a fetch ended, as the client's answer hands it to the main thread.
    struct Outcome {
        FetchFailureReason failure = FetchFailureReason::None;  // None: success
        RemoteConfigValues::Map values;
        Clock::time_point throttledUntil{};
        std::string problem;  // for the log
    };
    // What a response means; public for its tests.
    static Outcome interpret(const HttpResponse& response, Clock::time_point now);

private:
    // Lets an answer that arrives after the client has gone find nobody.
    struct Owner {
        HttpRemoteConfig* client = nullptr;  // main thread only
    };
    void finished(const Outcome& outcome, std::function<void(TaskEnd)> then);
    void loadStored();
    void store();

    engine::MainThreadQueue& mainThread_;
    std::optional<HttpUrl> url_;
    HttpLimits limits_;
    std::string storePath_;
    RemoteConfigValues values_;
    FetchInfo info_;
    bool fetching_ = false;
    std::shared_ptr<Owner> owner_;
    std::unique_ptr<HttpClient> http_;
};

}  // namespace services
