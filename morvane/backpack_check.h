// Whether the device at an address is a backpack's expander at all, and which:
// anything may answer there (0x38 is also a common sensor's address, 0x20-0x27
// relay and I/O boards'), and only an expander is written to as one.
#pragma once

#include <cstdint>
#include <optional>

#include "morvane/bus.h"
#include "wire/wiring.h"

namespace morvane {

struct Identified {
    BusResult result;                        // a bus that failed on the way
    std::optional<wire::Expander> expander;  // empty: no expander told
    bool bank1 = false;                      // an MCP23017 in BANK=1
    std::optional<std::uint8_t> iocon;       // an MCP chip's IOCON, as read
};

// Tells a PCF8574, an MCP23008 and an MCP23017 apart by the reads of
// morvane/chip_identity.h: every write is a lone register pointer whose byte, to
// a PCF8574, is a port with E low under every wiring; a pointer that would raise
// E goes only to a chip already known to be no PCF8574; no read reaches INTCAP
// or GPIO.
Identified identifyBackpack(Bus& bus, std::uint8_t address);

}  // namespace morvane
