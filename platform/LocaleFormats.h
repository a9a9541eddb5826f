// Regional settings from the C library's locale (LC_TIME): its date and time
// formats, as strftime takes them, translated.
#pragma once

#include <string>

#include "RegionalSettings.h"

namespace platform {

// From D_FMT, T_FMT, AM_STR and PM_STR.
RegionalSettings RegionalSettingsFromLocale();
// The pieces of the above, for one date format and one time format.
void ApplyDateFormat(RegionalSettings& settings, const std::string& dateFormat);
void ApplyTimeFormat(RegionalSettings& settings, const std::string& timeFormat);

}  // namespace platform
