#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/HttpUrl.h"

using services::parseHttpUrl;

TEST(HttpUrl, ReadsHttpAndHttpsAddresses) {
    struct Case {
        const char* text;
        bool secure;
        const char* host;
        int port;
        const char* path;
        const char* origin;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/ringhop.json", false, "127.0.0.1", 8080, "/ringhop.json", "http://127.0.0.1:8080"},
        {"https://settings.example.org", true, "settings.example.org", 443, "/", "https://settings.example.org"},
        {"https://example.org:443/a/b?x=1&y=2#top", true, "example.org", 443, "/a/b?x=1&y=2", "https://example.org"},
        {"http://example.org?v=3", false, "example.org", 80, "/?v=3", "http://example.org"},
        {"http://[::1]:9000/c", false, "[::1]", 9000, "/c", "http://[::1]:9000"},
        {"http://localhost:1", false, "localhost", 1, "/", "http://localhost:1"},
        {"http://localhost:65535/", false, "localhost", 65535, "/", "http://localhost:65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<services::HttpUrl> url = parseHttpUrl(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->secure, c.secure);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->origin(), c.origin);
    }
}

TEST(HttpUrl, RefusesOtherSchemesMalformedAddressesAndCredentials) {
    const char* bad[] = {
        "",
        "example.org",
        "ftp://example.org/",
        "file:///etc/passwd",
        "HTTP://example.org",
        "http://",
        "http:///path",
        "http://exa mple.org/",
        "http://example.org/a b",
        "http://example.org:0/",
        "http://example.org:65536/",
        "http://example.org:80x/",
        "http://example.org:/",
        "http://ex$ample.org/",
        "http://[::1/",
        "http://[::1]x/",
        "http://user:pw@example.org/",
        "http://example.org/\n",
    };
    for (const char* text : bad) {
        std::string why;
        EXPECT_FALSE(parseHttpUrl(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

TEST(HttpUrl, CredentialsAreLeftOutOfWhatIsLogged) {
    EXPECT_EQ(services::withoutCredentials("http://user:secret@example.org/a@b"),
              "http://(credentials left out)@example.org/a@b");
    EXPECT_EQ(services::withoutCredentials("http://example.org/a@b"), "http://example.org/a@b");
    EXPECT_EQ(services::withoutCredentials("not a url"), "not a url");
}
