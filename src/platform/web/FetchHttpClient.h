#pragma once

#include <deque>
#include <functional>
#include <variant>

#include "platform/net/HttpClient.h"

namespace services {

// The browser's HTTP client: each request goes through the page's fetch() with an abort
// signal, one at a time. The body is read as it streams and the request is aborted past the
// size limit or the time limit; redirects are not followed and no cookies or credentials go
// with it. Answers and pauses arrive on the page's event loop, between frames.
//
// Emscripten's own fetch API cannot serve here: it reads every body whole, and closing a
// request in flight frees its record while the request runs on and later writes into it.
class FetchHttpClient final : public HttpClient {
public:
    FetchHttpClient() = default;
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    void send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    void after(std::chrono::milliseconds pause, std::function<void()> then) override;

    // The page's answer to the request in flight; for the page's bridge only.
    void answered(HttpResponse response);
    void paused();

private:
    struct Request {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    struct Pause {
        std::chrono::milliseconds length;
        std::function<void()> then;
    };
    void next();

    std::deque<std::variant<Request, Pause>> jobs_;
    std::function<void(HttpResponse)> waiting_;  // the request in flight's
    std::function<void()> resuming_;             // the pause in progress's
    int inFlight_ = 0;                           // the page's id of the request in flight, 0 for none
    long timer_ = 0;                             // the pause's timeout, 0 for none
    bool busy_ = false;
};

}  // namespace services
