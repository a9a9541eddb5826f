// The regional settings that shape the clock's date and time, and those in force.
#pragma once

#include <QString>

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

// The settings in force: read from the locale at first use, read again on a
// change of locale.
const RegionalSettings& CurrentRegionalSettings();
void ReloadRegionalSettings();
// Puts other settings in force until the next reload; tests play a locale with it.
void SetRegionalSettings(const RegionalSettings& settings);

}  // namespace platform
