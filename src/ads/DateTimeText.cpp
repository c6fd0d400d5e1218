/*
 * Turns local date-times into text and back, and measures the seconds between two of them. Parsing
 * trims the text, tries the ISO reader, then the month/day/year reader; both move a Cursor from
 * left to right and must use up the whole text. A time with a zone is converted to UTC seconds
 * through the same day count that SecondsBetween uses, then to local time.
 */
#include "ads/DateTimeText.h"

#include <cctype>
#include <cstdio>

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at its end.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of the March-based year: March 1 gives 2 / 5 + 0 = 0, April 1 gives 155 / 5 + 0 = 31.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days. For 1970-01-01, era is 4 and doe 135080, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

long long secondsOf(const engine::LocalDateTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The month is tested before daysInMonth runs, because that function indexes its table with it.
bool valid(const engine::LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
           t.second >= 0 && t.second <= 59;
}

// A left-to-right reader over the text.
class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    bool done() const { return i_ == s_.size(); }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool take(char c) {
        if (!peek(c)) return false;
        ++i_;
        return true;
    }
    // Only the text is lowered, so the word must be passed in lower case. The cursor stays put on
    // a mismatch.
    bool takeNoCase(std::string_view word) {
        if (s_.size() - i_ < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(s_[i_ + k])) != word[k]) return false;
        i_ += word.size();
        return true;
    }
    void skipBlanks() {
        while (i_ < s_.size() && s_[i_] == ' ') ++i_;
    }
    // Between minDigits and maxDigits decimal digits.
    bool number(int minDigits, int maxDigits, int& out) {
        // Digits are consumed and out is written even when too few are found, so callers give up
        // on false.
        int n = 0;
        int value = 0;
        while (n < maxDigits && i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            value = value * 10 + (s_[i_++] - '0');
            ++n;
        }
        out = value;
        return n >= minDigits;
    }
    void skipDigits() {
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// "HH:mm" or "HH:mm:ss", with a fraction of a second allowed after the seconds.
bool readClock(Cursor& c, engine::LocalDateTime& t, bool fraction) {
    if (!c.number(1, 2, t.hour) || !c.take(':') || !c.number(2, 2, t.minute)) return false;
    if (c.take(':')) {
        if (!c.number(2, 2, t.second)) return false;
        if (fraction && (c.peek('.') || c.peek(','))) {
            // Short-circuiting takes exactly one separator, either the point or the comma.
            c.take('.') || c.take(',');
            int ignored = 0;
            if (!c.number(1, 1, ignored)) return false;
            c.skipDigits();
        }
    }
    return true;
}

std::optional<engine::LocalDateTime> readIso(std::string_view text) {
    Cursor c(text);
    engine::LocalDateTime t{};
    if (!c.number(4, 4, t.year) || !c.take('-') || !c.number(2, 2, t.month) || !c.take('-') || !c.number(2, 2, t.day))
        return std::nullopt;
    t.hour = t.minute = t.second = 0;
    if (c.done()) return valid(t) ? std::optional(t) : std::nullopt;
    if (!c.take('T') && !c.take('t') && !c.take(' ')) return std::nullopt;
    if (!readClock(c, t, true)) return std::nullopt;
    // Checked before any zone arithmetic, so an impossible date is refused and not carried over
    // into a neighbouring day.
    if (!valid(t)) return std::nullopt;
    if (c.done()) return t;

    // A zone: the time is given in UTC or at an offset from it, and is wanted in local time.
    int sign = 0;
    int offH = 0;
    int offM = 0;
    if (c.take('Z') || c.take('z')) {
        sign = 1;
    } else if (c.peek('+') || c.peek('-')) {
        // The comma expression consumes the minus and yields -1.
        sign = c.take('+') ? 1 : (c.take('-'), -1);
        if (!c.number(2, 2, offH)) return std::nullopt;
        // The colon is optional: "+02:00" and "+0200" read alike.
        c.take(':');
        if (!c.number(2, 2, offM) || offH > 23 || offM > 59) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!c.done()) return std::nullopt;
    // A positive offset is ahead of UTC, so it is subtracted: 14:03 at +02:00 is 12:03 UTC.
    const long long utc = secondsOf(t) - sign * (offH * 3600LL + offM * 60LL);
    return engine::Clock::toLocal(std::chrono::system_clock::time_point(std::chrono::seconds(utc)));
}

std::optional<engine::LocalDateTime> readMonthDayYear(std::string_view text) {
    Cursor c(text);
    engine::LocalDateTime t{};
    if (!c.number(1, 2, t.month) || !c.take('/') || !c.number(1, 2, t.day) || !c.take('/') || !c.number(4, 4, t.year))
        return std::nullopt;
    t.hour = t.minute = t.second = 0;
    c.skipBlanks();
    if (!c.done()) {
        if (!readClock(c, t, false)) return std::nullopt;
        c.skipBlanks();
        const bool am = c.takeNoCase("am");
        const bool pm = !am && c.takeNoCase("pm");
        if (am || pm) {
            if (t.hour < 1 || t.hour > 12) return std::nullopt;
            // 12 AM becomes 0, 12 PM stays 12 and 2 PM becomes 14. Without a marker the hour is
            // read as 24-hour time.
            t.hour = t.hour % 12 + (pm ? 12 : 0);
        }
        if (!c.done()) return std::nullopt;
    }
    return valid(t) ? std::optional(t) : std::nullopt;
}

}  // namespace

std::string FormatDateTime(const engine::LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::optional<engine::LocalDateTime> ParseDateTime(std::string_view text) {
    text = trimmed(text);
    // Text such as "5/1/2024" fails here at the four-digit year, and the second reader starts
    // again from the beginning.
    if (auto t = readIso(text)) return t;
    return readMonthDayYear(text);
}

// Both times are counted as plain calendar values with no zone, so a clock change between them is
// not accounted for.
long long SecondsBetween(const engine::LocalDateTime& from, const engine::LocalDateTime& to) {
    return secondsOf(to) - secondsOf(from);
}
