// What Adafruit's RGB LCD plate wires to its MCP23017 besides the display
// (wire/wiring.h's kMcp23017PlateWiring): the backlight's three LEDs and the
// five buttons, each from a port A pin straight to ground, so that a pressed
// button reads low through the pin's pull-up and would short the pin were it
// an output driven high.
#pragma once

#include <array>
#include <string_view>

#include "wire/wiring.h"

namespace wire::plate {

inline constexpr PinMask kRed = 0x0040;    // GPA6
inline constexpr PinMask kGreen = 0x0080;  // GPA7
inline constexpr PinMask kBlue = 0x0100;   // GPB0

struct Button {
    std::string_view name;
    PinMask pin;
};

inline constexpr std::array<Button, 5> kButtons{{
    {"Select", 0x01},  // GPA0
    {"Right", 0x02},   // GPA1
    {"Down", 0x04},    // GPA2
    {"Up", 0x08},      // GPA3
    {"Left", 0x10},    // GPA4
}};
inline constexpr PinMask kButtonPins = 0x1F;

// A board with the plate's three LEDs, on an MCP23017, shows their colour.
constexpr bool isPlate(const Board& board) {
    return board.expander == Expander::mcp23017 &&
           board.wiring.backlight == (kRed | kGreen | kBlue);
}

}  // namespace wire::plate
