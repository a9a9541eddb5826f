// Whether a display answers behind an MCP23017 wired as the RGB plate, before
// anything is known of what else its pins may drive (an I/O or relay board's).
// One busy-flag read, driving only RS, RW and E (GPB7, GPB6, GPB5): D4-D7 are
// made inputs, pulled up, before RW goes high, so that the expander never
// drives against the controller; with RW high, pins nothing drives read high
// while E is low, and while E is high the controller drives its busy flag and
// counter, whose high nibble is never 0xF (no address reaches 0x70). Two E
// pulses, so that a controller halfway through a 4-bit read shows it too.
// GPIOB is read through IPOLB as found. No output is driven to another level:
// where RS, RW or E is an output, the check runs only on a plate as a set-up
// leaves it (all three outputs, E low); any other output among them is another
// board's, and nothing is written at all. When no display
// answers, IODIRB, OLATB and GPPUB are put back as found.
#pragma once

#include <cstdint>

#include "morvane/buses/bus.h"
#include "wire/wiring.h"

namespace morvane {

struct PlateCheck {
    BusResult result;
    bool displayAnswers = false;
};

// bank1: the chip's register map, as identifying it found it (left as it is).
PlateCheck checkPlate(Bus& bus, std::uint8_t address, bool bank1, const wire::Wiring& wiring);

}  // namespace morvane
