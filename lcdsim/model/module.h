// A character module as it hangs on the bus: a port expander (a PCF8574, an
// MCP23008 or an MCP23017) whose pins reach an HD44780 through a board's wiring
// (wire/wiring.h), and on the MCP23017 plate its buttons (wire/plate.h).
// The controller sees the pins' levels: E's falling edge latches a write with RW
// low, and with RW and E high it drives D4-D7 for the expander to read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lcdsim/model/controller.h"
#include "lcdsim/model/mcp23008.h"
#include "lcdsim/model/mcp23017.h"
#include "lcdsim/model/pcf8574.h"
#include "wire/wiring.h"

namespace lcd {

class Module {
public:
    explicit Module(wire::Board board = {wire::Expander::pcf8574, wire::kCommonWiring});

    // One byte written to a PCF8574 (on an MCP23008, a one-byte transaction).
    void portWrite(std::uint8_t port);
    // The bytes of one I2C write transaction addressed to this module.
    void receive(std::span<const std::uint8_t> bytes);
    // One byte of a read transaction: a PCF8574's pins, or the MCP23008's or
    // MCP23017's register at its pointer.
    std::uint8_t portRead();
    // The buttons held, as their pins (wire::plate::kButtonPins): each pulls
    // its pin low.
    void holdButtons(wire::PinMask pins) { buttons_ = pins; }
    wire::PinMask buttonsHeld() const { return buttons_; }
    // Pulling the supply: the expander as at power-on, the controller reset.
    void powerCycle();

    // Whether every backlight LED is lit.
    bool backlight() const { return litLeds() == board_.wiring.backlight; }
    // The backlight pins whose LED is lit: at the level that lights it, and on
    // an MCP23017 driven there (an input lights nothing).
    wire::PinMask litLeds() const;
    const wire::Board& board() const { return board_; }
    Controller& controller() { return controller_; }
    const Controller& controller() const { return controller_; }
    const Mcp23008& mcp23008() const { return mcp_; }
    const Mcp23017& mcp23017() const { return mcp17_; }
    // The pins' levels as the board's wires see them.
    wire::PinMask levels() const { return levels_; }

private:
    wire::PinMask expanderLevels() const;
    // The controller's part in a change of the pins' levels.
    void follow(wire::PinMask levels);
    // The pins the controller drives while read, and their levels.
    wire::PinMask drivenMask() const;
    wire::PinMask drivenLevels() const;

    wire::Board board_;
    Controller controller_;
    Pcf8574 pcf_;
    Mcp23008 mcp_;
    Mcp23017 mcp17_;
    wire::PinMask buttons_ = 0;
    wire::PinMask levels_ = 0;
    std::optional<std::uint8_t> output_;  // D7..D0 while the controller is read
};

}  // namespace lcd
