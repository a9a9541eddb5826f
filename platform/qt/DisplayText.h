// Text for the display: one byte per character in the system's 8-bit code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The locale's charset when it is an 8-bit one; Windows-1252 under a multi-byte
// (UTF-8) or 7-bit locale, where the system has no 8-bit code page.
std::string CodePageName();

// From UTF-8. A character the code page lacks becomes "?", and so does U+0000,
// which the zero-terminated text could not hold.
std::string CodePageText(std::string_view text);

}  // namespace platform
