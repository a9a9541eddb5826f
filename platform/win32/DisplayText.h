// Text for the display: one byte per character in the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// From UTF-8, byte for byte in CP_ACP. A character the code page lacks becomes
// the code page's default character (no "best fit" look-alike), and so does
// U+0000, which the zero-terminated text could not hold.
std::string CodePageText(std::string_view text);

}  // namespace platform
