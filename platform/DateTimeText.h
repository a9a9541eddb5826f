// Date and time as text, from the regional settings of the system's locale.
#pragma once

#include <QString>
#include <chrono>
#include <ctime>
#include <string>

namespace platform {

struct RegionalSettings {
    // d, dd, m, mm, yy, yyyy; "/" stands for the date separator; "..." is literal;
    // any other %-conversion is the C library's, as strftime takes it.
    QString shortDatePattern = "m/d/yy";
    QString dateSeparator = "/";
    bool hourLeadingZero = false;
    bool twelveHour = false;
    QString timeSeparator = ":";
    QString am = "am";
    QString pm = "pm";
};

// From the C library's locale (LC_TIME): D_FMT, T_FMT, AM_STR and PM_STR.
RegionalSettings RegionalSettingsFromLocale();
// The pieces of the above, for one date format and one time format.
void ApplyDateFormat(RegionalSettings& settings, const std::string& dateFormat);
void ApplyTimeFormat(RegionalSettings& settings, const std::string& timeFormat);

// The settings in force: read at start-up, read again on a change of locale.
const RegionalSettings& CurrentRegionalSettings();
void ReloadRegionalSettings();

QString DateText(const RegionalSettings& settings, const std::tm& local);
// "hh" or "h", then ":mm:ss", then " AMPM" on a 12-hour clock.
QString TimeText(const RegionalSettings& settings, const std::tm& local);

// The local date and time now, from one reading of the clock.
std::tm LocalNow();
// Where LocalNow reads the clock; tests put a clock of their own here.
using ClockSource = std::chrono::system_clock::time_point (*)();
void SetClockSource(ClockSource source);

}  // namespace platform
