// Text from outside (a setting, a path) made safe to show in a one-line message.
#pragma once

#include <string>
#include <string_view>

namespace wire {

// Control characters and DEL as \n, \t, \r or \xNN: an echoed setting can never
// start a line of its own that passes for a real message.
std::string printable(std::string_view text);

}  // namespace wire
