// The desktop's HTTP client: requests and pauses in the order given, on its worker, and nothing
// called back once it has gone.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/ThreadHttpClient.h"

using namespace std::chrono_literals;

namespace {

struct Server {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    Server() {
        server.Get("/n", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("v"), "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // A stop before the loop runs would be lost, and the join would wait for ever.
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~Server() {
        server.stop();
        thread.join();
    }
    services::HttpRequest get(const std::string& v) const {
        services::HttpRequest r;
        r.url = *services::parseHttpUrl("http://127.0.0.1:" + std::to_string(port) + "/n?v=" + v);
        return r;
    }
};

template <class F>
bool waitUntil(F done) {
    const auto give = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < give) std::this_thread::sleep_for(1ms);
    return done();
}

}  // namespace

TEST(ThreadHttpClient, RequestsAndPausesRunInTheOrderGivenOffTheCallersThread) {
    Server server;
    services::ThreadHttpClient client;
    std::mutex mutex;
    std::vector<std::string> seen;
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    auto note = [&](std::string what) {
        std::lock_guard lock(mutex);
        if (std::this_thread::get_id() == caller) onCaller = true;
        seen.push_back(std::move(what));
    };
    client.send(server.get("a"), [&](services::HttpResponse r) { note(r.error.empty() ? r.body : r.error); });
    client.after(30ms, [&] { note("pause"); });
    client.send(server.get("b"), [&](services::HttpResponse r) { note(r.error.empty() ? r.body : r.error); });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return seen.size() == 3;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "pause", "b"}));
    EXPECT_FALSE(onCaller);
}

TEST(ThreadHttpClient, NothingIsCalledBackOnceTheClientHasGone) {
    std::atomic<int> calls{0};
    Server server;
    {
        services::ThreadHttpClient client;
        client.after(1h, [&] { ++calls; });
        client.send(server.get("late"), [&](services::HttpResponse) { ++calls; });
    }
    EXPECT_EQ(calls, 0);
}
