// The regional settings that shape the clock's date and time, and those in force.
// Texts are UTF-8.
#pragma once

#include <string>

namespace platform {

struct RegionalSettings {
    // d, dd, m, mm, yy, yyyy; "/" stands for the date separator; "..." is literal;
    // any other %-conversion is the C library's, as strftime takes it.
    std::string shortDatePattern = "m/d/yy";
    std::string dateSeparator = "/";
    bool hourLeadingZero = false;
    bool twelveHour = false;
    std::string timeSeparator = ":";
    std::string am = "am";
    std::string pm = "pm";
};

// The system's own, read now (each platform reads them its way).
RegionalSettings RegionalSettingsFromLocale();

// The settings in force: read from the locale at first use, read again on a
// change of locale.
const RegionalSettings& CurrentRegionalSettings();
void ReloadRegionalSettings();
// Puts other settings in force until the next reload; tests play a locale with it.
void SetRegionalSettings(const RegionalSettings& settings);

}  // namespace platform
