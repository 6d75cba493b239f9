#pragma once
// A calendar date and time of day (proleptic Gregorian, no time zone). Reading the clock is not done
// here; the engine clock hands out DateTime values.
#include <compare>
#include <cstdint>

namespace jv {

struct DateTime {
    int year = 2000;
    int month = 1; // 1..12
    int day = 1;   // 1..DaysInMonth
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    static bool IsLeapYear(int year);
    // 0 for a month outside 1..12.
    static int DaysInMonth(int year, int month);
    // Year 1..9999, every field in its range.
    bool IsValid() const;

    // 0 Sunday .. 6 Saturday.
    int DayOfWeek() const;
    // 1..366.
    int DayOfYear() const;
    // Whole days from 2000-01-01 to this date (negative before it); the time of day does not count.
    int DaysSinceEpoch2000() const;
    // Milliseconds from 2000-01-01 00:00:00.000.
    int64_t MillisecondsSinceEpoch2000() const;
    // Midnight of the day `days` after 2000-01-01.
    static DateTime FromDays(int days);
    static DateTime FromMilliseconds(int64_t msSinceEpoch2000);

    // The same time of day, `days` later; calendar carries (31 Jan + 1 = 1 Feb).
    DateTime AddDays(int days) const;
    // Rounded to the nearest millisecond (ties to even).
    DateTime AddSeconds(double seconds) const;
    DateTime AddMilliseconds(int64_t ms) const;
    // Midnight of the same day.
    DateTime Date() const { return {year, month, day, 0, 0, 0, 0}; }

    // Field order is chronological order, so the member-wise comparison is the chronological one.
    auto operator<=>(const DateTime&) const = default;
};

} // namespace jv
