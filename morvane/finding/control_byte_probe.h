// What answers at 0x3C-0x3E, where a PCF8574A backpack, a controller with its
// own I2C interface, a graphic OLED (SSD1306, SH1106) and other chips (an
// SX1509 expander at 0x3E) all may sit. Only two lone control bytes are
// written, 0x00 and 0x80: to the controllers and graphic OLEDs a control byte
// with nothing after it, which carries no command; to an SX1509 a register
// pointer; to a PCF8574A a port with bits 0-5 low, which raises E under no
// wiring (E is P0, P2 or P4). Reads after each tell the kinds apart: a
// PCF8574A's pins read back what was written, a status byte does not change
// with Co, an SX1509's registers differ from one another.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "morvane/buses/bus.h"

namespace morvane {

// The addresses where this telling apart is needed.
inline constexpr std::uint8_t kControlByteFirst = 0x3C;
inline constexpr std::uint8_t kControlByteLast = 0x3E;
// The one address of the ST7032i and the AiP31068, which cannot be read.
inline constexpr std::uint8_t kUnreadableControllerAddress = 0x3E;

enum class WhatAnswers {
    nobody,                // not even the control byte was acknowledged
    pcf8574a,              // a backpack's expander: the backpack check goes on
    unreadableController,  // at 0x3E, takes writes, gives no reads: ST7032i or AiP31068
    characterOled,         // a US2066 or SSD1311, its counter off a line start
    graphicOrOled,         // a graphic OLED's status, or a US2066 at a line start
    otherChip,             // registers that differ: not a display
    unclear,               // none of these for sure
};

// The bytes read after each control byte; empty where no read was acknowledged.
struct ProbeReads {
    std::optional<std::vector<std::uint8_t>> afterStream;  // after 0x00
    std::optional<std::vector<std::uint8_t>> afterSingle;  // after 0x80
};

// The decision, from the reads alone.
WhatAnswers tellApart(std::uint8_t address, const ProbeReads& reads);

struct Probed {
    BusResult result;  // a bus that failed on the way
    WhatAnswers answering = WhatAnswers::unclear;
    // graphicOrOled with a status flag set (display off, busy): a graphic
    // display's status, where reads of 0 alone could be any chip's.
    bool flagged = false;
};

// Writes the control bytes, reads after each (as many bytes as the bus reads at
// once, up to kProbeReadLength) and decides.
inline constexpr std::size_t kProbeReadLength = 16;
Probed probeControlBytes(Bus& bus, std::uint8_t address);

}  // namespace morvane
