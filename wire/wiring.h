// How a backpack's expander pins reach the controller: which pin is RS, RW, E,
// each of D4-D7 (and D0-D3 on an 8-bit interface) and the backlight, and the
// backlight's active level; and the
// boards sold with each. Pins are bits of a 16-bit port: bits 0-7 are an 8-bit
// expander's pins (P0-P7, GP0-GP7) or an MCP23017's port A (GPA0-GPA7), bits
// 8-15 its port B (GPB0-GPB7).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

// The levels a port value gives the controller's RS and E, and the backlight.
struct ControlPins {
    bool rs = false;  // high: data; low: an instruction (or, reading, the busy flag)
    bool enable = false;
    bool backlightOn = true;
};

// Pins of an expander's port, one bit each (above).
using PinMask = std::uint16_t;

struct Wiring {
    PinMask rs = 0;  // each a one-bit mask on the expander's port
    PinMask rw = 0;  // 0: not wired (held low on the board)
    PinMask enable = 0;
    std::array<PinMask, 4> data{};  // D4, D5, D6, D7
    PinMask backlight = 0;          // 0: not wired (always lit); one bit for each LED
    bool backlightActiveHigh = true;
    // D0, D1, D2, D3: wired on an 8-bit interface only, all 0 on a 4-bit one
    // (the controller's D0-D3 left open).
    std::array<PinMask, 4> lowData{};

    // The controller's interface as the board wires it: 8 bits when D0-D3 are
    // wired, else 4 (D4-D7, each byte two E pulses, the high nibble first).
    constexpr int interfaceWidth() const { return lowData[0] ? 8 : 4; }
    constexpr bool eightBit() const { return interfaceWidth() == 8; }

    // The port value that puts lines (D7..D0) on the data pins wired, with the
    // control pins as given, RW low.
    constexpr PinMask portFor(std::uint8_t lines, ControlPins pins) const {
        PinMask value = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (lines & (0x10 << bit)) {
                value |= data[static_cast<std::size_t>(bit)];
            }
            if (lines & (1 << bit)) {
                value |= lowData[static_cast<std::size_t>(bit)];
            }
        }
        if (pins.rs) {
            value |= rs;
        }
        if (pins.enable) {
            value |= enable;
        }
        if (pins.backlightOn == backlightActiveHigh) {
            value |= backlight;
        }
        return value;
    }
    // The port value that puts nibble on D4-D7 with the control pins as given, RW low.
    constexpr PinMask port(std::uint8_t nibble, ControlPins pins) const {
        return portFor(static_cast<std::uint8_t>(nibble << 4), pins);
    }
    // The port value for reading with RW high: every data pin written high, so
    // that a quasi-bidirectional pin reads what the controller drives on it.
    constexpr PinMask readPort(ControlPins pins) const {
        return static_cast<PinMask>(portFor(0xFF, pins) | rw);
    }
    // D7..D0 as the wired data pins carry them in a port value (D3..D0 0 on a
    // 4-bit interface).
    constexpr std::uint8_t dataLines(PinMask port) const {
        std::uint8_t value = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (port & data[static_cast<std::size_t>(bit)]) {
                value |= static_cast<std::uint8_t>(0x10 << bit);
            }
            if (port & lowData[static_cast<std::size_t>(bit)]) {
                value |= static_cast<std::uint8_t>(1 << bit);
            }
        }
        return value;
    }
    // The nibble D4-D7 carry in a port value.
    constexpr std::uint8_t nibble(PinMask port) const { return dataLines(port) >> 4; }
    constexpr PinMask dataMask() const {
        return static_cast<PinMask>(data[0] | data[1] | data[2] | data[3] | lowData[0] |
                                    lowData[1] | lowData[2] | lowData[3]);
    }
    // Whether every backlight pin is at the level that lights it.
    constexpr bool backlightOn(PinMask port) const {
        return (port & backlight) == (backlightActiveHigh ? backlight : 0);
    }
    constexpr bool operator==(const Wiring&) const = default;
};

// The PCF8574 backpack most modules at 0x27 and 0x3F carry:
// P0 RS, P1 RW, P2 E, P3 backlight (on high), P4-P7 D4-D7.
inline constexpr Wiring kCommonWiring{0x01, 0x02, 0x04, {0x10, 0x20, 0x40, 0x80}, 0x08, true};
// P0 E, P1 RW, P2 RS, P3 backlight (on high), P4-P7 D4-D7.
inline constexpr Wiring kRsESwappedWiring{0x04, 0x02, 0x01, {0x10, 0x20, 0x40, 0x80}, 0x08, true};
// Some boards at 0x20: P0-P3 D4-D7, P4 E, P5 RW, P6 RS, P7 backlight (on low).
inline constexpr Wiring kDataLowWiring{0x40, 0x20, 0x10, {0x01, 0x02, 0x04, 0x08}, 0x80, false};
// Adafruit's MCP23008 backpack: GP1 RS, GP2 E, GP3-GP6 D4-D7, GP7 backlight
// (on high); RW is tied low, so the controller cannot be read.
inline constexpr Wiring kMcp23008Wiring{0x02, 0x00, 0x04, {0x08, 0x10, 0x20, 0x40}, 0x80, true};

// A PCF8575 backpack for the 8-bit interface: P00-P07 D0-D7, P10 RS, P11 RW,
// P12 E, P13 backlight (on high); P14-P17 not wired.
inline constexpr Wiring kPcf8575Wiring{
    0x0100, 0x0200, 0x0400, {0x10, 0x20, 0x40, 0x80}, 0x0800, true, {0x01, 0x02, 0x04, 0x08}};

// Adafruit's RGB LCD plate and shield (an MCP23017): GPB7 RS, GPB6 RW, GPB5 E,
// GPB4-GPB1 D4-D7 (backwards); the backlight's red, green and blue LEDs on GPA6,
// GPA7 and GPB0, each lit by a low pin. Its buttons are wired from port A's
// pins to ground (wire/plate.h).
inline constexpr Wiring kMcp23017PlateWiring{
    0x8000, 0x4000, 0x2000, {0x1000, 0x0800, 0x0400, 0x0200}, 0x01C0, false};

enum class Expander { pcf8574, mcp23008, mcp23017, pcf8575 };

// A backpack: its expander and how the expander's pins are wired.
struct Board {
    Expander expander = Expander::pcf8574;
    Wiring wiring = kCommonWiring;
    constexpr bool operator==(const Board&) const = default;
};

inline constexpr Board kMcp23008Board{Expander::mcp23008, kMcp23008Wiring};
inline constexpr Board kMcp23017PlateBoard{Expander::mcp23017, kMcp23017PlateWiring};
inline constexpr Board kPcf8575Board{Expander::pcf8575, kPcf8575Wiring};

struct NamedBoard {
    std::string_view name;
    Board board;
};

// The boards known by name; the PCF8574 ones in the order detection tries them.
inline constexpr std::array<NamedBoard, 6> kNamedBoards{{
    {"common", {Expander::pcf8574, kCommonWiring}},
    {"rs-e-swapped", {Expander::pcf8574, kRsESwappedWiring}},
    {"data-low", {Expander::pcf8574, kDataLowWiring}},
    {"mcp23008", kMcp23008Board},
    {"mcp23017-plate", kMcp23017PlateBoard},
    {"pcf8575-8bit", kPcf8575Board},
}};

struct ParsedBoard {
    std::optional<Board> board;
    std::string problem;  // why text names no board, as a phrase
};

// The board known by that name; empty for any other text.
std::optional<Board> namedBoard(std::string_view name);

// The names above, in their order, for a message: "common, rs-e-swapped, ...".
const std::string& boardNames();

// One of the names above, or a map of pins, as on a board's pin table:
//   rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3
// PinMask are P0-P7 on a PCF8574, GP0-GP7 on an MCP23008 (a bare 0-7 is a PCF8574's),
// GPA0-GPA7 and GPB0-GPB7 on an MCP23017, P00-P07 and P10-P17 on a PCF8575;
// d0-d3 beside d4-d7, all four or none, wire the 8-bit interface;
// rw=none and bl=none say the pin is not
// wired; bl=P7:low, a backlight lit low; bl=GPA6+GPA7+GPB0, a backlight of several
// LEDs, each on its pin.
ParsedBoard parseBoard(std::string_view text);

// The name a board is known by, whatever its backlight level, or its map in the
// syntax above.
std::string boardName(const Board& board);

// A board's map in the syntax above, named or not.
std::string pinMap(const Board& board);

// An expander's pins as a map names them: "P0-P7".
std::string pinRange(Expander expander);

// The common board's map, to show the syntax in a message.
const std::string& exampleMap();

constexpr const char* expanderName(Expander expander) {
    switch (expander) {
        case Expander::mcp23008:
            return "MCP23008";
        case Expander::mcp23017:
            return "MCP23017";
        case Expander::pcf8575:
            return "PCF8575";
        case Expander::pcf8574:
            break;
    }
    return "PCF8574";
}

// "high" or "low", for MORVANE_BACKLIGHT and --backlight-level.
std::optional<bool> parseActiveHigh(std::string_view text);
constexpr const char* levelName(bool activeHigh) {
    return activeHigh ? "high" : "low";
}

}  // namespace wire
