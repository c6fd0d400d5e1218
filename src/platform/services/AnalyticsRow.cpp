#include "platform/services/AnalyticsRow.h"

#include <cstdio>
#include <ctime>
#include <random>

#include <nlohmann/json.hpp>

namespace services {

std::string analyticsRow(std::chrono::system_clock::time_point time, std::string_view name,
                         const std::vector<EventParameter>& parameters, const AnalyticsSource& source,
                         std::uint32_t seq) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
    const long long millis = (ms % 1000 + 1000) % 1000;
    const std::time_t seconds = static_cast<std::time_t>((ms - millis) / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);

    // A name given twice keeps its first value: visitParamExtract* reads the first one too.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const EventParameter& p : parameters) {
        if (params.contains(p.name)) continue;
        if (const auto* text = std::get_if<std::string>(&p.value))
            params[p.name] = *text;
        else
            params[p.name] = std::get<std::int64_t>(p.value);
    }
    constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
    nlohmann::ordered_json row;
    row["event_time"] = stamp;
    row["event_ms"] = millis;
    row["event"] = name;
    row["install_id"] = source.installId;
    row["session_id"] = source.sessionId;
    row["seq"] = seq;
    row["version"] = source.version;
    row["platform"] = source.platform;
    // Compact, as visitParamExtract* needs: no blank between a name, its colon and its value.
    row["params"] = params.dump(-1, ' ', false, replace);
    // Text that is not UTF-8 is sent with replacement characters rather than refused.
    return row.dump(-1, ' ', false, replace);
}

std::string randomUuid() {
    // Ids are made seldom (one a launch), so each takes the system's randomness directly.
    std::random_device device;
    auto word = [&device] { return (static_cast<std::uint64_t>(device()) << 32) | device(); };
    std::uint64_t high = word();
    std::uint64_t low = word();
    high = (high & ~0xF000ull) | 0x4000ull;      // version 4
    low = (low & ~(3ull << 62)) | (2ull << 62);  // the RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", static_cast<unsigned long long>(high >> 32),
                  static_cast<unsigned long long>((high >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(high & 0xFFFF), static_cast<unsigned long long>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace services
