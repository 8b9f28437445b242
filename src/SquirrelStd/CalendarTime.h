#pragma once

#include <cstdint>

namespace sqstd {

// A point in time split into calendar fields, as the script function "date"
// returns them.
struct CalendarTime {
    int second = 0;      // 0 - 59 (60 on a leap second)
    int minute = 0;      // 0 - 59
    int hour = 0;        // 0 - 23
    int day = 0;         // day of the month, 1 - 31
    int month = 0;       // 0 - 11, January = 0
    int year = 0;        // full year, e.g. 2009
    int weekDay = 0;     // 0 - 6, Sunday = 0
    int yearDay = 0;     // 0 - 365, January 1 = 0

    // Splits seconds since 1970-01-01 00:00:00 UTC in local time or in UTC;
    // false when the C runtime cannot represent the time.
    static bool FromTime(int64_t seconds, bool utc, CalendarTime& out);
};

} // namespace sqstd
