#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services {

// An http or https address split the way the HTTP client takes it.
struct HttpUrl {
    bool secure = false;
    std::string host;
    int port = 0;
    std::string path = "/";  // with its query, if any

    // "https://host:port": what the client connects to.
    std::string origin() const;
    std::string text() const { return origin() + path; }
};

// Reads "http://host[:port][/path]" or "https://…". Nothing for any other scheme, a missing or
// malformed host or port, blanks or control characters, or credentials in the address (they
// would end up in logs); `error` then says why.
[[nodiscard]] std::optional<HttpUrl> parseHttpUrl(std::string_view text, std::string* error = nullptr);

// The text fit for a log: any credentials before the host are left out.
std::string withoutCredentials(std::string_view text);

}  // namespace services
