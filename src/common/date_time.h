#pragma once

#include <string>
#include <string_view>

namespace korvane {

// A calendar date and time of day (local time).
struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A date-time value counts days from 1899-12-30 00:00; the fraction is the
// time of day.
double dateTimeValue(const CivilTime& time);

// The calendar form of a date-time value; false when the value is no valid
// date-time (not finite, or outside the years 100 to 9999).
bool civilTimeFromValue(double value, CivilTime& time);

// The date part in the date picture (yyyy, yy, MM, M, dd, d) followed
// directly by the time part in the time picture (hh, h, mm, m, ss, s; hours on
// the 24-hour clock). Every other character is copied. A picture shorter than
// three bytes contributes nothing; an invalid value gives the empty text.
std::string formatDateTime(double value, std::string_view datePicture, std::string_view timePicture);

// The stamp of log lines: "yyyy/MM/dd hh:mm:ss".
std::string logStamp(const CivilTime& time);

// The local date and time as the program reads them. Replaceable, so that tests pin the stamps
// of log lines and the names of dated files.
class LocalClock
{
public:
    virtual ~LocalClock() = default;
    virtual CivilTime now() = 0;
};

// The system's clock in local time; safe on every thread.
LocalClock& systemLocalClock();

} // namespace korvane
