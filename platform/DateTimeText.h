// Date and time as text (UTF-8), by the regional settings.
#pragma once

#include <ctime>
#include <string>

#include "RegionalSettings.h"

namespace platform {

// The short date pattern, with the date separator for "/".
std::string DateText(const RegionalSettings& settings, const std::tm& local);
// "hh" or "h", then ":mm:ss", then " AMPM" on a 12-hour clock.
std::string TimeText(const RegionalSettings& settings, const std::tm& local);

}  // namespace platform
