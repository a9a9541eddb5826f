// The idle check of a controller that can be read back (morvane/controller.h),
// against what the display should show. A power cut, a nibble lost to a glitch
// or another program's writes show as a disagreement; the display then
// initialises it again and shows what it should.
#pragma once

#include <chrono>

namespace morvane {

// How often a controller that reads back is checked while the library is idle.
inline constexpr std::chrono::seconds kCheckInterval{1};
// The line that says the display was shown again comes at most this often.
inline constexpr std::chrono::minutes kHealSaidInterval{1};

}  // namespace morvane
