#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpUrl.h"

namespace services {

struct HttpLimits {
    std::chrono::milliseconds connect{3000};
    std::chrono::milliseconds total{5000};  // from the start of the call to the last byte
    std::size_t maxBody = 64 * 1024;
};

struct HttpResponse {
    // Empty when a whole response came; otherwise what went wrong (no connection, a timeout,
    // a body over the limit, a cancel).
    std::string error;
    int status = 0;
    std::string body;
    std::string retryAfter;  // the header, when the response had one
};

struct HttpRequest {
    std::string method = "GET";
    HttpUrl url;
    std::string body;  // sent when contentType is set
    std::string contentType;
    HttpLimits limits;
};

// The platform's HTTP, for clients that must never hold up a frame: a request returns at once
// and its answer comes to `done` later, exactly once. Requests and pauses run one after another
// in the order given. On the desktop they run on a worker thread of the client's own, so `done`
// comes from that thread; in the browser they run on the page's event loop between frames.
// Nothing is called back once the client has gone.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    virtual void send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
    // `then` runs once `pause` has passed, where answers run: a retry's wait.
    virtual void after(std::chrono::milliseconds pause, std::function<void()> then) = 0;
};

// A client of the platform's own kind for each user: a worker thread over cpp-httplib on the
// desktop, the browser's fetch on the web. Each build links the one it has.
std::unique_ptr<HttpClient> makeHttpClient();

// Whether https addresses can be asked: the TLS library starts on the desktop; the browser
// always can.
bool secureHttpAvailable();

}  // namespace services
