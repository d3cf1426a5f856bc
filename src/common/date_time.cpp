/*
 * Converts between calendar dates and date-time values that count days from 1899-12-30, and prints
 * values through date and time pictures. Day numbers come from a day count relative to 1970-01-01,
 * shifted by kEpochOffsetDays. formatDateTime first turns a value back into CivilTime, then lets
 * expandPicture replace each run of pattern letters. logStamp chains both directions, and
 * systemLocalClock hands out one shared clock that reads local time.
 */
#include "common/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace korvane {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Counts the year from March, so a leap day falls last. For 1970-01-01, y becomes 1969, era 4,
    // yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day)
{
    // The inverse: moves day 0 to the March start used above, then splits the count into 400-year
    // eras, year of era, day of year, and month counted from March.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Equals -25569, so subtracting it in dateTimeValue turns 1970-01-01 into 25569.
const int64_t kEpochOffsetDays = daysFromCivil(1899, 12, 30);  // the zero of date-time values

void appendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

// Copies the picture, replacing runs of the pattern letters of one kind.
template<typename Expand>
std::string expandPicture(std::string_view picture, std::string_view letters, Expand expand)
{
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (letters.find(c) == std::string_view::npos) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Measures the run of one letter; the lambda picks the width, so MMMM prints like MM.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        expand(out, c, run);
        i += run;
    }
    return out;
}

class SystemLocalClock final : public LocalClock
{
public:
    CivilTime now() override
    {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm parts{};
#ifdef _WIN32
        localtime_s(&parts, &seconds);
#else
        localtime_r(&seconds, &parts);
#endif
        // tm counts years from 1900 and months from 0.
        return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
    }
};

} // namespace

double dateTimeValue(const CivilTime& t)
{
    const int64_t days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day))
                         - kEpochOffsetDays;
    const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    // Before the zero day the fraction still counts forward from midnight.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

bool civilTimeFromValue(double value, CivilTime& t)
{
    // A first bound only; the year check after the conversion settles the accepted range.
    if (!std::isfinite(value) || value < -657434.0 || value >= 2958466.0)
        return false;
    double wholeDays = std::trunc(value);
    // The fraction rounds to whole seconds and counts from midnight on either side of the zero, so
    // -1.5 gives day -1 at 12:00:00, matching dateTimeValue.
    int64_t seconds = std::llround(std::fabs(value - wholeDays) * 86400.0);
    // Rounding can reach a whole day: 0.9999999 gives 86400 seconds, so it becomes 00:00:00 of day
    // 1.
    if (seconds >= 86400) {
        seconds -= 86400;
        wholeDays += value >= 0 ? 1 : -1;
    }
    civilFromDays(static_cast<int64_t>(wholeDays) + kEpochOffsetDays, t.year, t.month, t.day);
    if (t.year < 100 || t.year > 9999)
        return false;
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return true;
}

std::string formatDateTime(double value, std::string_view datePicture, std::string_view timePicture)
{
    CivilTime t;
    if (!civilTimeFromValue(value, t))
        return {};
    std::string text;
    if (datePicture.size() >= 3) {
        text += expandPicture(datePicture, "yMd", [&](std::string& out, char c, size_t run) {
            switch (c) {
            case 'y':
                // Three or more y print the full year with four digits; yy and y print the last
                // two digits, zero-padded only for yy.
                if (run >= 3)
                    appendNumber(out, t.year, 4);
                else
                    appendNumber(out, t.year % 100, run == 2 ? 2 : 1);
                break;
            case 'M':
                appendNumber(out, t.month, run >= 2 ? 2 : 1);
                break;
            default:
                appendNumber(out, t.day, run >= 2 ? 2 : 1);
                break;
            }
        });
    }
    if (timePicture.size() >= 3) {
        text += expandPicture(timePicture, "hHms", [&](std::string& out, char c, size_t run) {
            const int width = run >= 2 ? 2 : 1;
            switch (c) {
            case 'h':
            case 'H':
                appendNumber(out, t.hour, width);
                break;
            case 'm':
                appendNumber(out, t.minute, width);
                break;
            default:
                appendNumber(out, t.second, width);
                break;
            }
        });
    }
    return text;
}

std::string logStamp(const CivilTime& time)
{
    // The date picture ends in a space, so date and time print apart.
    return formatDateTime(dateTimeValue(time), "yyyy/MM/dd ", "hh:mm:ss");
}

LocalClock& systemLocalClock()
{
    // Built once on the first call, even when threads race to it.
    static SystemLocalClock clock;
    return clock;
}

} // namespace korvane
