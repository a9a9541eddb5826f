// The idle check of a controller that can be read (RW wired, through a PCF8574):
// its busy flag and address counter, then the display RAM's byte under the
// counter, against what the display should show. The data read moves the
// counter on; the check puts it back, so the controller is left as it was.
// A power cut, a nibble lost to a glitch or another program's writes show as a
// disagreement; the display then initialises it again and shows what it should.
#pragma once

#include <chrono>
#include <cstdint>

#include "morvane/bus.h"
#include "morvane/shadow.h"
#include "wire/wiring.h"

namespace morvane {

// How often a controller that reads back is checked while the library is idle.
inline constexpr std::chrono::seconds kCheckInterval{1};
// The line that says the display was shown again comes at most this often.
inline constexpr std::chrono::minutes kHealSaidInterval{1};

struct Checked {
    BusResult result;  // a bus that failed on the way
    bool agrees = false;
};

Checked checkController(Bus& bus, std::uint8_t address, const wire::Wiring& wiring,
                        const Shadow& shadow);

}  // namespace morvane
