// Whether the device at an address is a backpack's expander at all, and which:
// anything may answer there (0x38 is also a common sensor's address), and only
// an expander is written to as one.
#pragma once

#include <cstdint>
#include <optional>

#include "morvane/bus.h"
#include "wire/wiring.h"

namespace morvane {

struct Identified {
    BusResult result;                        // a bus that failed on the way
    std::optional<wire::Expander> expander;  // empty: neither expander
};

// A PCF8574 is taken when a port written 0 reads 0; an MCP23008 when its
// registers behave as the datasheet says: IODIR not 0 (0xFF at power-on, some
// pins inputs as this library leaves it), IOCON's unimplemented bits reading 0,
// and IOCON written reading back.
Identified identifyBackpack(Bus& bus, std::uint8_t address);

}  // namespace morvane
