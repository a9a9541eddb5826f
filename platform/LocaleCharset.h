// Text the C library gives in the charset of its locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// As UTF-8; what the locale's charset lacks a meaning for becomes "?".
std::string FromLocaleCharset(std::string_view text);

}  // namespace platform
