#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/net/HttpCall.h"
#include "platform/net/HttpClient.h"

namespace services {

// The desktop's HTTP client: one worker thread that runs the requests and pauses in turn with
// a blocking HttpCall. Its destructor stops the request in progress and drops what is still
// waiting; no answer outlives it. It never waits on the network: a worker still stuck in a
// connect or a handshake that cannot be cut short (a server that never accepts) is let go, and
// ends by itself once that call gives up, calling nobody.
class ThreadHttpClient final : public HttpClient {
public:
    ThreadHttpClient();
    ~ThreadHttpClient() override;
    ThreadHttpClient(const ThreadHttpClient&) = delete;
    ThreadHttpClient& operator=(const ThreadHttpClient&) = delete;

    void send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    void after(std::chrono::milliseconds pause, std::function<void()> then) override;

    // How long the destructor waits for the worker before letting it go.
    static constexpr std::chrono::milliseconds kStopWait{100};

private:
    struct Request {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    struct Pause {
        std::chrono::milliseconds length;
        std::function<void()> then;
    };
    // What the worker uses, shared with it so that a worker let go still has it.
    struct State {
        HttpCall call;
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable ended;
        std::deque<std::variant<Request, Pause>> jobs;
        bool stopping = false;
        bool finished = false;  // the worker returned
    };
    void add(std::variant<Request, Pause> job);
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread worker_;  // started with the first job
};

}  // namespace services
