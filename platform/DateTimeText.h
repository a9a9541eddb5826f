// Date and time as text, by the regional settings.
#pragma once

#include <QString>
#include <ctime>

#include "RegionalSettings.h"

namespace platform {

// The short date pattern, with the date separator for "/".
QString DateText(const RegionalSettings& settings, const std::tm& local);
// "hh" or "h", then ":mm:ss", then " AMPM" on a 12-hour clock.
QString TimeText(const RegionalSettings& settings, const std::tm& local);

}  // namespace platform
