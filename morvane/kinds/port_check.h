// The PCF8574 check on the bus: one pin of the port flipped for one read and
// put back at once (morvane/kinds/chip_identity.h, read P).
#pragma once

#include <cstdint>

#include "morvane/buses/bus.h"

namespace morvane {

struct PortChecked {
    BusResult result;     // a bus that failed on the way, or a NACK
    bool isPort = false;  // the pin followed both writes
};

// asLeft: the byte the chip gave, repeated, before anything was written.
// Where the pin did not read as written the chip is no port, and nothing is
// put back (to a command chip that would be a second command).
PortChecked checkPort(Bus& bus, std::uint8_t address, std::uint8_t asLeft);

}  // namespace morvane
