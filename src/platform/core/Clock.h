#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace engine {

// Broken-down local date and time.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;

    auto operator<=>(const LocalDateTime&) const = default;
};

// The wall clock seam: the system's local time, or a time set by a test.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint now() const { return fixed_ ? *fixed_ : std::chrono::system_clock::now(); }
    LocalDateTime localNow() const { return toLocal(now()); }

    void set(TimePoint t) { fixed_ = t; }
    void advance(std::chrono::seconds s) { fixed_ = now() + s; }
    void useSystem() { fixed_.reset(); }

    static LocalDateTime toLocal(TimePoint t);
    static TimePoint fromLocal(const LocalDateTime& local);

private:
    std::optional<TimePoint> fixed_;
};

}  // namespace engine
