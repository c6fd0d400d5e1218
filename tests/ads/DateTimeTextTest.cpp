/*
 * Fixes the contract of the date text helpers: one written form, several accepted ones, an empty
 * optional for anything else, and a signed distance in seconds between two local times. Tables
 * hold the accepted and the rejected texts, and a failing entry prints its text. The helpers are
 * called directly, without an engine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "ads/DateTimeText.h"

using engine::LocalDateTime;

TEST(DateTimeText, WritesOneFixedFormWithWholeSeconds) {
    // Fields are padded with zeros to a fixed width, so month 3 becomes 03 and year 1 becomes
    // 0001.
    EXPECT_EQ(FormatDateTime({2024, 3, 9, 7, 5, 3}), "2024-03-09 07:05:03");
    EXPECT_EQ(FormatDateTime(kEarliestDateTime), "0001-01-01 00:00:00");
    EXPECT_EQ(FormatDateTime({9999, 12, 31, 23, 59, 59}), "9999-12-31 23:59:59");
    // What is written must read back unchanged, including a leap day and the earliest date.
    for (const LocalDateTime& t :
         {LocalDateTime{2024, 2, 29, 23, 59, 59}, kEarliestDateTime, LocalDateTime{1999, 12, 31, 0, 0, 0}})
        EXPECT_EQ(ParseDateTime(FormatDateTime(t)), t) << FormatDateTime(t);
}

TEST(DateTimeText, ReadsItsOwnFormIsoAndMonthDayYear) {
    struct Case {
        const char* text;
        LocalDateTime want;
    };
    // Missing seconds or a missing time read as zero. With a marker, 12 AM is hour 0, 12 pm stays
    // 12 and 2 PM is 14; without one the hour is taken on the 24-hour clock.
    const Case cases[] = {
        {"2024-05-01 14:03:07", {2024, 5, 1, 14, 3, 7}},
        {"  2024-05-01 14:03:07\n", {2024, 5, 1, 14, 3, 7}},
        {"2024-05-01T14:03:07", {2024, 5, 1, 14, 3, 7}},
        {"2024-05-01t14:03", {2024, 5, 1, 14, 3, 0}},
        {"2024-05-01T14:03:07.9999999", {2024, 5, 1, 14, 3, 7}},  // the fraction is dropped
        {"2024-05-01T14:03:07,5", {2024, 5, 1, 14, 3, 7}},
        {"2024-05-01", {2024, 5, 1, 0, 0, 0}},
        {"2024-02-29 00:00:00", {2024, 2, 29, 0, 0, 0}},
        {"2000-02-29 00:00:00", {2000, 2, 29, 0, 0, 0}},
        {"5/1/2024 2:03:07 PM", {2024, 5, 1, 14, 3, 7}},
        {"05/01/2024 14:03:07", {2024, 5, 1, 14, 3, 7}},
        {"12/23/2026 11:56:41", {2026, 12, 23, 11, 56, 41}},
        {"5/1/2024 12:00:00 AM", {2024, 5, 1, 0, 0, 0}},
        {"5/1/2024 12:00:00 pm", {2024, 5, 1, 12, 0, 0}},
        {"5/1/2024 11:59:59PM", {2024, 5, 1, 23, 59, 59}},
        {"5/1/2024 9:30", {2024, 5, 1, 9, 30, 0}},
        {"5/1/2024", {2024, 5, 1, 0, 0, 0}},
        {"1/1/0001 00:00:00", kEarliestDateTime},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDateTime(c.text), c.want) << c.text;
}

TEST(DateTimeText, AZoneIsTurnedIntoLocalTime) {
    using namespace std::chrono;
    const system_clock::time_point instant{seconds(1714572187)};  // 2024-05-01 14:03:07 UTC
    // The expected value goes through the same clock conversion, so the test holds in any time
    // zone of the machine.
    const LocalDateTime local = engine::Clock::toLocal(instant);
    EXPECT_EQ(ParseDateTime("2024-05-01T14:03:07Z"), local);
    // An offset is taken off to reach UTC: 16:03:07 less 2:00 and 09:33:07 plus 4:30 are both
    // 14:03:07.
    EXPECT_EQ(ParseDateTime("2024-05-01T16:03:07+02:00"), local);
    EXPECT_EQ(ParseDateTime("2024-05-01T09:33:07-0430"), local);
}

TEST(DateTimeText, RejectsTextThatIsNoDateOrNamesADayThatDoesNotExist) {
    // The dashed form insists on two-digit months and days, while the slashed one takes single
    // digits but needs a four-digit year. Days are checked against the calendar: 1900 was no leap
    // year, though 2000 was. With AM or PM, hours 0 and 13 are refused.
    const char* bad[] = {
        "",
        " ",
        "garbage",
        "yesterday",
        "2024-05-01x",
        "2024-5-1",
        "20240-05-01",
        "2024-05-01 14",
        "2024-05-01 14:3",
        "2024-05-01 24:00:00",
        "2024-05-01 23:60:00",
        "2024-05-01 23:59:60",
        "2024-13-01",
        "2024-00-10",
        "2024-04-31",
        "2023-02-29",
        "1900-02-29",
        "0000-01-01",
        "2024-05-01T14:03:07+",
        "2024-05-01T14:03:07+24:00",
        "2024-05-01T14:03:07Zulu",
        "2024-05-01T14:03:07.",
        "13/1/2024",
        "2/30/2024",
        "5/1/24",
        "5/1/2024 0:00 AM",
        "5/1/2024 13:00 PM",
        "5/1/2024 10:00 XM",
        "5-1-2024",
        "\xff\xfe",
    };
    for (const char* text : bad) EXPECT_EQ(ParseDateTime(text), std::nullopt) << text;
}

TEST(DateTimeText, SecondsBetweenCountsAcrossMonthsYearsAndBackwards) {
    // One second to reach 29 February, then that whole leap day: 1 + 86400.
    EXPECT_EQ(SecondsBetween({2024, 2, 28, 23, 59, 59}, {2024, 3, 1, 0, 0, 0}), 86400 + 1);
    EXPECT_EQ(SecondsBetween({2023, 12, 31, 23, 59, 59}, {2024, 1, 1, 0, 0, 0}), 1);
    EXPECT_EQ(SecondsBetween({2024, 1, 1, 0, 0, 1}, {2024, 1, 1, 0, 0, 0}), -1);
    // From year 1 to today is more than any interval a game would set.
    EXPECT_GT(SecondsBetween(kEarliestDateTime, {2024, 1, 1, 0, 0, 0}), 63'800'000'000LL);
}
