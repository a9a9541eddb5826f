// The idle check of a controller that can be read (RW wired, through a PCF8574),
// with reads as the HD44780U datasheet allows them: the busy flag and address
// counter (always valid), then an address set and a data read (the data
// register is loaded from RAM only by an address set, a cursor shift or a
// read: right after a write it holds the byte written). Where the answer could
// be the controller out of step, the counter is read again: a 4-bit interface
// in step moves it on by one for the data read. A controller after a power cut
// (8-bit interface: every E pulse a whole read, both halves of a byte alike)
// or with a nibble lost (the halves of each byte swapped) cannot give that,
// whatever text it shows. The counter is put back where it was found.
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

enum class Found {
    agrees,        // in step, and showing what this program asked for
    otherProgram,  // in step, showing something else: another program wrote to it
    lost,          // a power cut or a lost nibble: to be initialised and shown again
};

struct Checked {
    BusResult result;  // a bus that failed on the way
    Found found = Found::agrees;
};

Checked checkController(Bus& bus, std::uint8_t address, const wire::Wiring& wiring,
                        const Shadow& shadow);

}  // namespace morvane
