#include "platform/net/HttpCall.h"

#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <openssl/ssl.h>

namespace services {

struct HttpCall::State {
    std::mutex mutex;
    std::condition_variable wake;
    httplib::Client* client = nullptr;  // the one in use, under the mutex
    bool canceled = false;
};

HttpCall::HttpCall() : state_(std::make_shared<State>()) {}
HttpCall::~HttpCall() { cancel(); }

void HttpCall::cancel() {
    std::lock_guard lock(state_->mutex);
    state_->canceled = true;
    if (state_->client) state_->client->stop();
    state_->wake.notify_all();
}

bool HttpCall::secureTransportAvailable() {
    if (OPENSSL_init_ssl(0, nullptr) != 1) return false;
    httplib::Client probe("https://localhost");
    return probe.is_valid();
}

namespace {

std::string describe(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection:
            return "could not connect";
        case httplib::Error::Read:
            return "the connection broke or timed out while reading";
        case httplib::Error::Write:
            return "the connection broke or timed out while sending";
        case httplib::Error::SSLConnection:
            return "the secure connection could not be made";
        case httplib::Error::SSLServerVerification:
            return "the server's certificate was not trusted";
        case httplib::Error::Canceled:
            return "the request was stopped";
        case httplib::Error::ConnectionTimeout:
            return "connecting timed out";
        default:
            return "the request failed (" + httplib::to_string(e) + ")";
    }
}

// A Content-Length over the limit, or one that is no number at all.
bool lengthTooLarge(const std::string& text, std::size_t limit) {
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec != std::errc() || end != text.data() + text.size() || n > limit;
}

}  // namespace

HttpResponse HttpCall::get(const HttpUrl& url, const HttpLimits& limits) { return perform(url, "GET", "", "", limits); }

HttpResponse HttpCall::post(const HttpUrl& url, const std::string& body, const std::string& contentType,
                            const HttpLimits& limits) {
    return perform(url, "POST", body, contentType, limits);
}

HttpResponse HttpCall::perform(const HttpUrl& url, const std::string& method, const std::string& body,
                               const std::string& contentType, const HttpLimits& limits) {
    HttpResponse out;
    httplib::Client client(url.origin());
    if (!client.is_valid()) {
        out.error = "no client for " + url.origin();
        return out;
    }
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(limits.total);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(limits.connect));
    client.set_read_timeout(total);
    client.set_write_timeout(total);
    client.set_follow_location(false);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);

    State& state = *state_;
    {
        std::lock_guard lock(state.mutex);
        if (state.canceled) {
            out.error = "the request was stopped";
            return out;
        }
        state.client = &client;
    }
    // The watchdog ends a request that has run out of time, however slowly the server sends.
    bool done = false;
    bool timedOut = false;
    std::thread watchdog([&] {
        std::unique_lock lock(state.mutex);
        if (!state.wake.wait_for(lock, limits.total, [&] { return done || state.canceled; })) {
            timedOut = true;
            client.stop();
        }
    });

    bool tooLarge = false;
    httplib::Request req;
    req.method = method;
    req.path = url.path;
    req.headers = {{"Accept", "application/json"}};
    if (!contentType.empty()) {
        req.headers.emplace("Content-Type", contentType);
        req.body = body;
    }
    req.response_handler = [&](const httplib::Response& r) {
        if (r.has_header("Content-Length") && lengthTooLarge(r.get_header_value("Content-Length"), limits.maxBody)) {
            tooLarge = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
        if (out.body.size() + n > limits.maxBody) {
            tooLarge = true;
            return false;
        }
        out.body.append(data, n);
        return true;
    };
    httplib::Result result = client.send(req);
    {
        std::lock_guard lock(state.mutex);
        done = true;
        state.client = nullptr;
        state.wake.notify_all();
    }
    watchdog.join();

    if (tooLarge) {
        out.error = "the response was larger than " + std::to_string(limits.maxBody) + " bytes";
    } else if (timedOut) {
        out.error = "no whole response within " + std::to_string(limits.total.count()) + " ms";
    } else if (!result) {
        out.error = describe(result.error());
    } else {
        out.status = result->status;
        if (result->has_header("Retry-After")) out.retryAfter = result->get_header_value("Retry-After");
    }
    return out;
}

}  // namespace services
