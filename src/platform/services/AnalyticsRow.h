#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Analytics.h"

namespace services {

// Who and what sent an event, the same for every row of one launch. The install id is random
// and says nothing of the player; the session id is new at each launch.
struct AnalyticsSource {
    std::string installId;
    std::string sessionId;
    std::string version;
    std::string platform;  // "desktop" or "web"
};

// One event as a row of the events table (packaging/analytics/schema.sql) in ClickHouse's
// JSONEachRow form, without the line break: the UTC time to the second and its milliseconds,
// the event, the source, the event's number in its session, and the parameters as the text of
// one flat JSON object ({"level_id":"3","completed":1}), which visitParamExtract* reads.
std::string analyticsRow(std::chrono::system_clock::time_point time, std::string_view name,
                         const std::vector<EventParameter>& parameters, const AnalyticsSource& source,
                         std::uint32_t seq);

// A random version 4 UUID in its text form, 8-4-4-4-12 lower-case hex digits.
std::string randomUuid();
// Whether `text` is a UUID in that form.
bool isUuid(std::string_view text);

}  // namespace services
