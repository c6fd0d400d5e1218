#pragma once

#include <string>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpUrl.h"

namespace services {

// One blocking request at a time through the HTTP and TLS libraries. They live in a library of
// the game's own (libringhop-http.so), loaded by HttpCall on its first request, so that a game
// with no address to ask never loads them.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse perform(const HttpUrl& url, const std::string& method, const std::string& body,
                                 const std::string& contentType, const HttpLimits& limits) = 0;
    // Ends the request in progress (and any made after) with an error; safe from any thread.
    virtual void cancel() = 0;
};

// What that library hands out.
struct HttpLibrary {
    int version;  // kHttpLibraryVersion of the build that made it
    bool (*secureTransportAvailable)();
    HttpTransport* (*makeTransport)();
};
constexpr int kHttpLibraryVersion = 1;
constexpr const char* kHttpLibraryFile = "libringhop-http.so";
constexpr const char* kHttpLibrarySymbol = "ringhop_http_library";

}  // namespace services
