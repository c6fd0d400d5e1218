#pragma once

#include <charconv>
#include <string>

namespace engine {

// The shortest decimal text that reads back as the same float: 12.5, 0.1, 250.
inline std::string shortestText(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace engine
