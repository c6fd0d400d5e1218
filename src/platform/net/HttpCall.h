#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpUrl.h"

namespace services {

// One blocking HTTP request at a time, for a worker thread, within its limits. Another thread
// may cancel the request in progress. Certificates of https servers are verified against the
// system's authorities; redirects are not followed.
class HttpCall {
public:
    HttpCall();
    ~HttpCall();
    HttpCall(const HttpCall&) = delete;
    HttpCall& operator=(const HttpCall&) = delete;

    [[nodiscard]] HttpResponse get(const HttpUrl& url, const HttpLimits& limits);
    [[nodiscard]] HttpResponse post(const HttpUrl& url, const std::string& body, const std::string& contentType,
                                    const HttpLimits& limits);
    // Ends the request in progress (and any made after) with an error; safe from any thread.
    void cancel();

    // Whether the HTTP and TLS libraries start: a client for an https address can be made.
    static bool secureTransportAvailable();

    struct State;

private:
    HttpResponse perform(const HttpUrl& url, const std::string& method, const std::string& body,
                         const std::string& contentType, const HttpLimits& limits);

    std::shared_ptr<State> state_;
};

}  // namespace services
