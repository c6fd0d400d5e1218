// The HTTP and TLS libraries behind HttpCall, built as libringhop-http.so: cpp-httplib with
// OpenSSL. Loading them costs a launch several milliseconds, so they wait for the first request.
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <httplib.h>
#include <openssl/ssl.h>

#include "platform/net/HttpTransport.h"

namespace services {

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
    // A sign, trailing characters, an empty text or an overflow all count as too large. With a
    // limit of 65536, "65536" passes and "65537" does not.
    unsigned long long n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec != std::errc() || end != text.data() + text.size() || n > limit;
}

// Each perform makes a client on its own stack and lends it to cancel through client_ while the
// request runs. The mutex guards that pointer and the flags shared with the watchdog thread, and
// wake_ ends the watchdog's wait early.
class HttplibTransport final : public HttpTransport {
public:
    HttpResponse perform(const HttpUrl& url, const std::string& method, const std::string& body,
                         const std::string& contentType, const HttpLimits& limits) override;
    void cancel() override;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    httplib::Client* client_ = nullptr;  // the one in use, under the mutex
    // Nothing sets this back, so every later perform fails at once.
    bool canceled_ = false;
};

void HttplibTransport::cancel() {
    std::lock_guard lock(mutex_);
    canceled_ = true;
    // client_ is null between requests. perform clears it under this mutex, so stop() can't reach
    // a client that is already destroyed.
    if (client_) client_->stop();
    wake_.notify_all();
}

HttpResponse HttplibTransport::perform(const HttpUrl& url, const std::string& method, const std::string& body,
                                       const std::string& contentType, const HttpLimits& limits) {
    HttpResponse out;
    httplib::Client client(url.origin());
    if (!client.is_valid()) {
        out.error = "no client for " + url.origin();
        return out;
    }
    const auto total = std::chrono::duration_cast<std::chrono::microseconds>(limits.total);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(limits.connect));
    // These limits apply to each wait for data, not to the whole request: a server sending a
    // little at a time could outlast them, hence the watchdog below.
    client.set_read_timeout(total);
    client.set_write_timeout(total);
    // A redirect comes back to the caller with its own status.
    client.set_follow_location(false);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);

    {
        // The check and the publishing of client_ share one lock, so a cancel can't slip between
        // them unnoticed.
        std::lock_guard lock(mutex_);
        if (canceled_) {
            out.error = "the request was stopped";
            return out;
        }
        client_ = &client;
    }
    // The watchdog ends a request that has run out of time, however slowly the server sends.
    bool done = false;
    bool timedOut = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex_);
        // False means that the time ran out with the request neither done nor cancelled. The
        // condition is also checked before waiting, so a request that finishes before this thread
        // starts is not missed.
        if (!wake_.wait_for(lock, limits.total, [&] { return done || canceled_; })) {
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
    // Refuses an oversized response by its header, before any of the body is read.
    req.response_handler = [&](const httplib::Response& r) {
        if (r.has_header("Content-Length") && lengthTooLarge(r.get_header_value("Content-Length"), limits.maxBody)) {
            tooLarge = true;
            return false;
        }
        return true;
    };
    req.content_receiver = [&](const char* data, std::size_t n, std::uint64_t, std::uint64_t) {
        // Counts the bytes that really come, since a response may carry no length. With a limit of
        // 65536 and 65000 held, 600 more are refused. The part already held stays in out.body, so
        // `error` is to be read first.
        if (out.body.size() + n > limits.maxBody) {
            tooLarge = true;
            return false;
        }
        out.body.append(data, n);
        return true;
    };
    httplib::Result result = client.send(req);
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex before the wake-up, so the watchdog sees it and leaves the client
        // alone.
        done = true;
        client_ = nullptr;
        wake_.notify_all();
    }
    // The watchdog uses this call's locals, so it has to end before they go; joining also makes
    // timedOut settled for the reading below.
    watchdog.join();

    // Both limits make the library report a failure of its own, so their reasons are checked
    // before its error. A response that completes just as the time runs out still counts as timed
    // out.
    if (tooLarge) {
        out.error = "the response was larger than " + std::to_string(limits.maxBody) + " bytes";
    } else if (timedOut) {
        out.error = "no whole response within " + std::to_string(limits.total.count()) + " ms";
    } else if (!result) {
        out.error = describe(result.error());
    } else {
        // Any status counts as an answer: a 404 or 500 leaves `error` empty.
        out.status = result->status;
        if (result->has_header("Retry-After")) out.retryAfter = result->get_header_value("Retry-After");
    }
    return out;
}

bool secureTransportAvailable() {
    if (OPENSSL_init_ssl(0, nullptr) != 1) return false;
    // Making the client sets up TLS but connects to nothing.
    httplib::Client probe("https://localhost");
    return probe.is_valid();
}

HttpTransport* makeTransport() { return new HttplibTransport(); }

}  // namespace

}  // namespace services

// C linkage and default visibility keep the name findable at run time; it has to match
// kHttpLibrarySymbol.
extern "C" __attribute__((visibility("default"))) const services::HttpLibrary* ringhop_http_library() {
    // Static, so the pointer stays good for as long as the library is loaded. The version is the
    // one this library was built with, for the loader to compare.
    static const services::HttpLibrary library{services::kHttpLibraryVersion, &services::secureTransportAvailable,
                                               &services::makeTransport};
    return &library;
}
