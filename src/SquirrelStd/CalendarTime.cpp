/*
 * Splits a count of seconds into calendar fields with the C runtime's reentrant gmtime_r or
 * localtime_r, and fills the caller's CalendarTime only when that conversion succeeds.
 */
#include "CalendarTime.h"

#include <ctime>

namespace sqstd {

bool CalendarTime::FromTime(int64_t seconds, bool utc, CalendarTime& out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    const std::tm* converted = utc ? gmtime_r(&t, &fields) : localtime_r(&t, &fields);
    if (!converted)
        return false;
    out.second = fields.tm_sec;
    out.minute = fields.tm_min;
    out.hour = fields.tm_hour;
    out.day = fields.tm_mday;
    out.month = fields.tm_mon;
    // tm_year counts years from 1900, while the struct keeps the full year.
    out.year = fields.tm_year + 1900;
    out.weekDay = fields.tm_wday;
    out.yearDay = fields.tm_yday;
    return true;
}

} // namespace sqstd
