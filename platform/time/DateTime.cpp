/*
 * Converts between calendar fields and a linear count of days or milliseconds around 2000-01-01.
 * The Add methods turn the fields into milliseconds, add, and rebuild the fields through
 * FromMilliseconds, so carries across days, months and leap years come from the two civil calendar
 * helpers. Those helpers count from 1970-01-01, and kEpoch2000 shifts between the two origins.
 */
#include "platform/time/DateTime.h"

#include <cmath>

namespace jv {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days from 1970-01-01 for a proleptic Gregorian date (the usual era-based civil calendar reckoning).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // The year is taken to start in March, which puts the leap day last; January and February
    // belong to the year before. For 2000-01-01, y becomes 1999, era 4, yoe 399, doy 306 and doe
    // 146037, giving day 10957.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: it splits off the 400-year era, then the year, then the March-based
// month mp, and moves January and February back into the following calendar year.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

const int64_t kEpoch2000 = DaysFromCivil(2000, 1, 1);

// Rounds towards minus infinity, where plain division rounds towards zero. FromMilliseconds(-1)
// thus gets day -1 and a rest of 86399999, which is 1999-12-31 23:59:59.999.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

} // namespace

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool DateTime::IsValid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 &&
           second >= 0 && second < 60 && millisecond >= 0 && millisecond < 1000;
}

int DateTime::DaysSinceEpoch2000() const {
    return static_cast<int>(DaysFromCivil(year, month, day) - kEpoch2000);
}

int DateTime::DayOfWeek() const {
    // 2000-01-01 was a Saturday.
    const int64_t d = DaysSinceEpoch2000();
    // The second +7 and % 7 keep days before 2000 in 0..6: for d = -8, (-2 + 7) % 7 is 5, a
    // Friday.
    return static_cast<int>(((d + 6) % 7 + 7) % 7);
}

int DateTime::DayOfYear() const {
    return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(year, 1, 1)) + 1;
}

int64_t DateTime::MillisecondsSinceEpoch2000() const {
    return int64_t{DaysSinceEpoch2000()} * kMsPerDay +
           ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
}

DateTime DateTime::FromDays(int days) {
    DateTime t;
    CivilFromDays(kEpoch2000 + days, t.year, t.month, t.day);
    return t;
}

DateTime DateTime::FromMilliseconds(int64_t ms) {
    const int64_t days = FloorDiv(ms, kMsPerDay);
    int64_t rest = ms - days * kMsPerDay;
    DateTime t = FromDays(static_cast<int>(days));
    t.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<int>(rest % 60);
    rest /= 60;
    t.minute = static_cast<int>(rest % 60);
    t.hour = static_cast<int>(rest / 60);
    return t;
}

DateTime DateTime::AddDays(int days) const { return AddMilliseconds(int64_t{days} * kMsPerDay); }

DateTime DateTime::AddSeconds(double seconds) const {
    return AddMilliseconds(static_cast<int64_t>(std::nearbyint(seconds * 1000.0)));
}

// Fields beyond their range are carried too: adding 0 to a time with second 75 gives one minute
// more and second 15.
DateTime DateTime::AddMilliseconds(int64_t ms) const { return FromMilliseconds(MillisecondsSinceEpoch2000() + ms); }

} // namespace jv
