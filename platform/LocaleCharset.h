// Text the C library gives in the charset of its locale (LC_CTYPE).
#pragma once

#include <QString>
#include <string_view>

namespace platform {

// What the locale's charset lacks a meaning for becomes "?".
QString FromLocaleCharset(std::string_view text);

}  // namespace platform
