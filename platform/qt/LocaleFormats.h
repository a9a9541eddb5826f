// Regional settings from the C library's locale (LC_TIME): its date and time
// formats, as strftime takes them, translated.
#pragma once

#include <string>

#include "RegionalSettings.h"

namespace platform {

// RegionalSettingsFromLocale reads D_FMT, T_FMT, T_FMT_AMPM, AM_STR and PM_STR;
// these are its pieces, for one date format and one time format. In either,
// %r stands for the locale's 12-hour format, or "%I:%M:%S %p" if it has none.
void ApplyDateFormat(RegionalSettings& settings, const std::string& dateFormat,
                     const std::string& twelveHourFormat);
void ApplyTimeFormat(RegionalSettings& settings, const std::string& timeFormat,
                     const std::string& twelveHourFormat);

}  // namespace platform
