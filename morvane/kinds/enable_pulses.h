// Whether a controller answers behind a board's pins with RW held high, before
// anything else is known of what those pins drive: E low, high, low, high,
// low, each level followed by a look at the data pins. Pins nothing drives
// read high while E is low; while E is high the controller drives its busy flag
// and counter, whose high nibble is never 0xF (no address reaches 0x70). Two
// pulses, so that a controller halfway through a 4-bit read shows it too.
#pragma once

#include <functional>

#include "morvane/buses/bus.h"

namespace morvane {

struct PulsesSeen {
    BusResult result;  // a bus that failed on the way
    bool displayAnswers = false;
};

// atLevel sets E as given (RW high) and says whether every data pin then read high.
using AtLevel = std::function<BusResult(bool enable, bool& dataHigh)>;

PulsesSeen pulseEnable(const AtLevel& atLevel);

}  // namespace morvane
