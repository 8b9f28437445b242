/*
 * Checks the conversion of seconds since the epoch into calendar fields, in UTC and in local time.
 * The expected fields count the month from 0, the week day from 0 for Sunday and the day of the
 * year from 0.
 */
#include "CalendarTime.h"

#include <gtest/gtest.h>

namespace {

using sqstd::CalendarTime;

TEST(SqstdCalendarTime, SplitsUtcTimes)
{
    struct Case {
        int64_t seconds;
        int year, month, day, hour, minute, second, weekDay, yearDay;
    };
    // Before the leap day come 31 days of January and 28 of February, so its day of the year is
    // 59. The last second of 2020 has day 365 because that year has 366 days.
    const Case cases[] = {
        {0, 1970, 0, 1, 0, 0, 0, 4, 0},
        {951782400, 2000, 1, 29, 0, 0, 0, 2, 59},        // leap day
        {1234567890, 2009, 1, 13, 23, 31, 30, 5, 43},
        {2147483647, 2038, 0, 19, 3, 14, 7, 2, 18},
        {1609459199, 2020, 11, 31, 23, 59, 59, 4, 365},  // last second of a leap year
    };
    for (const Case& c : cases) {
        CalendarTime t;
        ASSERT_TRUE(CalendarTime::FromTime(c.seconds, true, t)) << c.seconds;
        EXPECT_EQ(t.year, c.year) << c.seconds;
        EXPECT_EQ(t.month, c.month) << c.seconds;
        EXPECT_EQ(t.day, c.day) << c.seconds;
        EXPECT_EQ(t.hour, c.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.minute) << c.seconds;
        EXPECT_EQ(t.second, c.second) << c.seconds;
        EXPECT_EQ(t.weekDay, c.weekDay) << c.seconds;
        EXPECT_EQ(t.yearDay, c.yearDay) << c.seconds;
    }
}

TEST(SqstdCalendarTime, LocalTimeDiffersFromUtcByWholeMinutesAtMost)
{
    CalendarTime local;
    CalendarTime utc;
    ASSERT_TRUE(CalendarTime::FromTime(1234567890, false, local));
    ASSERT_TRUE(CalendarTime::FromTime(1234567890, true, utc));
    // Zone offsets are whole minutes, so the seconds field matches UTC; the year check only bounds
    // the result loosely.
    EXPECT_EQ(local.second, utc.second);
    EXPECT_GE(local.year, 2009 - 1);
}

} // namespace
