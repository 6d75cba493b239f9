/*
 * Checks DateTime in three steps: calendar rules and validity, conversion to and from a day number
 * counted from 1 January 2000, then arithmetic and ordering. The tests share no state, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "platform/time/DateTime.h"

namespace jv {
namespace {

TEST(DateTime, CalendarRules) {
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_TRUE(DateTime::IsLeapYear(2024));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
    EXPECT_EQ(DateTime::DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DateTime::DaysInMonth(2026, 2), 28);
    // A month out of range has zero days instead of raising an error.
    EXPECT_EQ(DateTime::DaysInMonth(2026, 13), 0);
    EXPECT_TRUE((DateTime{2024, 2, 29}).IsValid());
    EXPECT_FALSE((DateTime{2100, 2, 29}).IsValid());
    EXPECT_FALSE((DateTime{2026, 4, 31}).IsValid());
    EXPECT_FALSE((DateTime{2026, 1, 1, 24}).IsValid());
    EXPECT_FALSE((DateTime{2026, 1, 1, 0, 0, 0, 1000}).IsValid());
}

TEST(DateTime, DayNumbersAndWeekdays) {
    struct Case {
        DateTime date;
        int days;
        int weekday;
    };
    // Weekdays count from Sunday as 0, so Saturday 1 January 2000 is 6. 1 March 2000 is 31 + 29 =
    // 60, and 1 March 2100 is 36525 + 31 + 28 = 36584 because 2100 has no leap day.
    const Case cases[] = {
        {{2000, 1, 1}, 0, 6},      {{1999, 12, 31}, -1, 5}, {{2000, 3, 1}, 60, 3},
        {{2026, 3, 7}, 9562, 6},   {{1970, 1, 1}, -10957, 4}, {{2100, 3, 1}, 36584, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.date.DaysSinceEpoch2000(), c.days) << c.date.year;
        EXPECT_EQ(c.date.DayOfWeek(), c.weekday) << c.date.year;
        EXPECT_EQ(DateTime::FromDays(c.days), c.date);
    }
    // 800,000 days is about 2190 years, so the sweep starts before year 1, where division that
    // truncates towards zero could land on the wrong day.
    for (int d = -800'000; d <= 800'000; d += 997) EXPECT_EQ(DateTime::FromDays(d).DaysSinceEpoch2000(), d);
    EXPECT_EQ((DateTime{2024, 12, 31}).DayOfYear(), 366);
}

TEST(DateTime, ArithmeticCarriesAndComparesChronologically) {
    const DateTime t{2024, 2, 28, 23, 59, 59, 500};
    EXPECT_EQ(t.AddDays(1), (DateTime{2024, 2, 29, 23, 59, 59, 500}));
    EXPECT_EQ(t.AddDays(2), (DateTime{2024, 3, 1, 23, 59, 59, 500}));
    // Half a second on 23:59:59.500 carries through the time fields into the leap day.
    EXPECT_EQ(t.AddSeconds(0.5), (DateTime{2024, 2, 29}));
    EXPECT_EQ((DateTime{2000, 1, 1}).AddSeconds(-1), (DateTime{1999, 12, 31, 23, 59, 59}));
    EXPECT_EQ((DateTime{2026, 12, 31, 12}).AddDays(1), (DateTime{2027, 1, 1, 12}));
    EXPECT_EQ(t.AddMilliseconds(-500).Date(), (DateTime{2024, 2, 28}));
    EXPECT_LT((DateTime{2026, 3, 7, 9}), (DateTime{2026, 3, 7, 10}));
    EXPECT_LT((DateTime{2025, 12, 31, 23}), (DateTime{2026, 1, 1}));
    EXPECT_GT((DateTime{2026, 3, 7, 0, 0, 0, 1}), (DateTime{2026, 3, 7}));
}

} // namespace
} // namespace jv
