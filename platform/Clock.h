// The local date and time, from a clock that tests can replace.
#pragma once

#include <chrono>
#include <ctime>

namespace platform {

// The local date and time now, from one reading of the clock.
std::tm LocalNow();
// Where LocalNow reads the clock; tests put a clock of their own here.
using ClockSource = std::chrono::system_clock::time_point (*)();
void SetClockSource(ClockSource source);

}  // namespace platform
