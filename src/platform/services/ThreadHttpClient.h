#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/services/HttpCall.h"
#include "platform/services/HttpClient.h"

namespace services {

// The desktop's HTTP client: one worker thread that runs the requests and pauses in turn with
// a blocking HttpCall. Its destructor stops the request in progress, drops what is still
// waiting and joins the worker, so no answer outlives it.
class ThreadHttpClient final : public HttpClient {
public:
    ThreadHttpClient();
    ~ThreadHttpClient() override;
    ThreadHttpClient(const ThreadHttpClient&) = delete;
    ThreadHttpClient& operator=(const ThreadHttpClient&) = delete;

    void send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    void after(std::chrono::milliseconds pause, std::function<void()> then) override;

private:
    struct Request {
        HttpRequest request;
        std::function<void(HttpResponse)> done;
    };
    struct Pause {
        std::chrono::milliseconds length;
        std::function<void()> then;
    };
    void add(std::variant<Request, Pause> job);
    void run();

    HttpCall call_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::variant<Request, Pause>> jobs_;
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

}  // namespace services
