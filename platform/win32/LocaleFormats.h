// Regional settings from the user's locale (GetLocaleInfoEx): RegionalSettingsFromLocale
// reads the short date pattern, the date and time separators, the leading zero on
// hours, the 12-hour clock and its designators.
#pragma once

#include <string>
#include <string_view>

#include "RegionalSettings.h"

namespace platform {

// A Windows short date pattern (d, dd, M, MM, y, yy, yyyy, '...' quoted) as the
// clock's pattern: the date separator becomes "/", anything else literal.
std::string DatePatternFromWindows(std::wstring_view pattern, std::wstring_view separator);

}  // namespace platform
