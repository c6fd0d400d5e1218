/*
 * Splits an http or https address into scheme, host, port and path, and puts it together again.
 * parseHttpUrl cuts the text from the front: the scheme, then the authority up to the path, then
 * the host and port within it. The first rule broken ends the parse through fail.
 * withoutCredentials works on raw text, so it also serves addresses that did not parse.
 */
#include "platform/net/HttpUrl.h"

#include <cctype>
#include <charconv>

namespace services {

std::string HttpUrl::origin() const {
    const bool usual = port == (secure ? 443 : 80);
    return std::string(secure ? "https://" : "http://") + host + (usual ? "" : ":" + std::to_string(port));
}

namespace {

std::optional<HttpUrl> fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// isalnum is undefined for negative values, which a plain char above 127 can have.
bool hostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'; }

}  // namespace

std::optional<HttpUrl> parseHttpUrl(std::string_view text, std::string* error) {
    // Compared as unsigned, so bytes above 127 are not mistaken for control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return fail(error, "it holds a blank or a control character");
    HttpUrl url;
    if (text.starts_with("https://")) {
        url.secure = true;
        text.remove_prefix(8);
    } else if (text.starts_with("http://")) {
        text.remove_prefix(7);
    } else {
        return fail(error, "it does not start with http:// or https://");
    }
    // A query or fragment may follow the host without a slash. With none of the three, pathAt is
    // npos and the authority is all that is left.
    const std::size_t pathAt = text.find_first_of("/?#");
    std::string_view authority = text.substr(0, pathAt);
    std::string_view rest = pathAt == std::string_view::npos ? std::string_view() : text.substr(pathAt);
    // Only the authority is searched, so an '@' in the path or query is fine.
    if (authority.find('@') != std::string_view::npos) return fail(error, "credentials in the address are not taken");
    // A fragment is for the client and is not part of an HTTP request.
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);

    url.port = url.secure ? 443 : 80;
    std::string_view host = authority;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return fail(error, "its host is malformed");
        // The brackets stay on the host, so origin() can add a port after it: "[::1]:8080" gives
        // "[::1]" and leaves ":8080".
        host = authority.substr(0, close + 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && !authority.starts_with(':')) return fail(error, "its host is malformed");
    } else {
        const std::size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        for (char c : host)
            if (!hostChar(c)) return fail(error, "its host is malformed");
    }
    if (host.empty() || host == "[]") return fail(error, "it has no host");
    if (authority.starts_with(':')) {
        const std::string_view digits = authority.substr(1);
        int port = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
        // from_chars stops at the first character that is no digit, so the end check refuses
        // "80x"; "host:" fails for having no digits.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535)
            return fail(error, "its port is not a number from 1 to 65535");
        url.port = port;
    }
    url.host = std::string(host);
    if (rest.empty()) rest = "/";
    // The path has to start with a slash: "?a=1" becomes "/?a=1".
    url.path = rest.starts_with('?') ? "/" + std::string(rest) : std::string(rest);
    return url;
}

std::string withoutCredentials(std::string_view text) {
    const std::size_t scheme = text.find("://");
    const std::size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t authorityEnd = text.find_first_of("/?#", from);
    const std::size_t at = text.substr(0, authorityEnd).rfind('@');
    if (at == std::string_view::npos || at < from) return std::string(text);
    return std::string(text.substr(0, from)) + "(credentials left out)@" + std::string(text.substr(at + 1));
}

}  // namespace services
