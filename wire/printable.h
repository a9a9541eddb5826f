// Text from outside (a setting, a path) made safe to show in a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace wire {

// Control characters (C0, DEL and C1), bidirectional overrides and isolates as
// \n, \t, \r or \xNN, byte by byte, and so is every byte that is not valid UTF-8:
// an echoed setting can never start a line of its own that passes for a real
// message, nor move or clear a terminal. Other characters (é, €) pass as they are.
std::string printable(std::string_view text);

}  // namespace wire
