/*
 * Checks the date-time helpers. formatDateTime joins the output of a date picture and a time
 * picture, civilTimeFromValue must undo dateTimeValue, and logStamp gives the 19-character log
 * form.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvane;

TEST(FormatDateTime, Pictures)
{
    const double afternoon = dateTimeValue({2024, 5, 1, 13, 7, 9});
    const double midnight = dateTimeValue({2024, 3, 3, 0, 0, 0});
    struct Case {
        double value;
        const char* date;
        const char* time;
        const char* expected;
    };
    // The date and time outputs are joined in that order. A picture of only "hh" or only "yy" adds
    // nothing, and a NaN or a value as large as 1e9 gives an empty string.
    const Case cases[] = {
        {afternoon, "yyyy/MM/dd ", "hh:mm:ss", "2024/05/01 13:07:09"},
        {afternoon, "yyyy-MM-dd", "-hh-mm-ss", "2024-05-01-13-07-09"},
        {midnight, "yyyy/MM/dd ", "hh:mm:ss", "2024/03/03 00:00:00"},
        {afternoon, "yyyy/MM/dd ", "hh", "2024/05/01 "},
        {afternoon, "yy", "hh:mm:ss", "13:07:09"},
        {afternoon, "d.M.yyyy ", "h:m:s", "1.5.2024 13:7:9"},
        {dateTimeValue({1899, 12, 30, 6, 0, 0}), "yyyyMMdd", " hh:mm", "18991230 06:00"},
        {dateTimeValue({1899, 12, 29, 6, 0, 0}), "yyyyMMdd", " hh:mm", "18991229 06:00"},
        {std::numeric_limits<double>::quiet_NaN(), "yyyy/MM/dd ", "hh:mm:ss", ""},
        {1e9, "yyyy/MM/dd ", "hh:mm:ss", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.value, c.date, c.time), c.expected) << c.date << c.time;
}

TEST(FormatDateTime, RoundTripsCivilTime)
{
    // The three cases are a leap day's last second, year 100 and year 9999, and every field must
    // come back unchanged.
    for (const CivilTime t : {CivilTime{2024, 2, 29, 23, 59, 59}, CivilTime{100, 1, 1, 0, 0, 0},
                              CivilTime{9999, 12, 31, 12, 0, 1}}) {
        CivilTime back;
        ASSERT_TRUE(civilTimeFromValue(dateTimeValue(t), back));
        EXPECT_EQ(back.year, t.year);
        EXPECT_EQ(back.month, t.month);
        EXPECT_EQ(back.day, t.day);
        EXPECT_EQ(back.hour, t.hour);
        EXPECT_EQ(back.minute, t.minute);
        EXPECT_EQ(back.second, t.second);
    }
}

TEST(LogStamp, OfAPinnedAndOfTheSystemClock)
{
    EXPECT_EQ(logStamp({2024, 3, 3, 14, 5, 9}), "2024/03/03 14:05:09");
    // The system clock's reading changes between runs, so only the length is checked, as in
    // "2024/03/03 14:05:09".
    EXPECT_EQ(logStamp(systemLocalClock().now()).size(), 19u);
}
