// The desktop's HTTP client: requests and pauses in the order given, on its worker, and nothing
// called back once it has gone, nor waited on when it goes.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/ThreadHttpClient.h"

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

namespace {

// A listening socket on 127.0.0.1 that never accepts. With room in its backlog a connection
// completes and then hears nothing (an https handshake waits for ever); with the backlog filled
// first by connections of its own, a new connect is not even answered.
struct NeverAccepts {
    int listener = -1;
    std::vector<int> fillers;
    int port = 0;
    explicit NeverAccepts(bool fillBacklog) {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(::listen(listener, 0), 0);
        socklen_t length = sizeof at;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        port = ntohs(at.sin_port);
        for (int i = 0; fillBacklog && i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
            fillers.push_back(fd);
        }
    }
    ~NeverAccepts() {
        for (int fd : fillers) ::close(fd);
        ::close(listener);
    }
};

}  // namespace

TEST(ThreadHttpClient, GoingAwayDoesNotWaitOnAServerThatNeverAnswers) {
    struct Case {
        const char* name;
        bool fillBacklog;
        const char* scheme;
    };
    const Case cases[] = {{"an https handshake that never comes", false, "https"},
                          {"a connect that is never answered", true, "http"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NeverAccepts server(c.fillBacklog);
        std::atomic<int> calls{0};
        auto client = std::make_unique<services::ThreadHttpClient>();
        services::HttpRequest r;
        r.url =
            *services::parseHttpUrl(std::string(c.scheme) + "://127.0.0.1:" + std::to_string(server.port) + "/events");
        client->send(r, [&](services::HttpResponse) { ++calls; });
        std::this_thread::sleep_for(100ms);  // well into the connect or the handshake
        const auto start = std::chrono::steady_clock::now();
        client.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, 200ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(calls, 0);
    }
}
