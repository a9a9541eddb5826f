// A character module as it hangs on the bus: a front end (a backpack's port
// expander, lcdsim/model/front_end.h) before an HD44780; on the MCP23017 plate
// its buttons too (wire/plate.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "lcdsim/model/controller.h"
#include "lcdsim/model/front_end.h"
#include "lcdsim/model/mcp23008.h"
#include "lcdsim/model/mcp23017.h"
#include "wire/wiring.h"

namespace lcd {

class Module {
public:
    explicit Module(wire::Board board = {wire::Expander::pcf8574, wire::kCommonWiring});
    // The front end drives this module's controller: the module stays where it is made.
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // One byte written to a PCF8574 (on an MCP23008, a one-byte transaction).
    void portWrite(std::uint8_t port);
    // The bytes of one I2C write transaction addressed to this module.
    void receive(std::span<const std::uint8_t> bytes);
    // A read transaction begins; then each of its bytes: a PCF8574's pins, or
    // the MCP23008's or MCP23017's register at its pointer. A read needs no
    // write before it.
    void startRead();
    std::uint8_t portRead();
    // The buttons held, as their pins (wire::plate::kButtonPins).
    void holdButtons(wire::PinMask pins) { frontEnd_->holdButtons(pins); }
    wire::PinMask buttonsHeld() const { return frontEnd_->buttonsHeld(); }
    // Pulling the supply: the front end as at power-on, the controller reset.
    void powerCycle();

    // Whether every backlight LED is lit; which are.
    bool backlight() const { return frontEnd_->backlight(); }
    wire::PinMask litLeds() const { return frontEnd_->litLeds(); }
    const wire::Board& board() const { return board_; }
    Controller& controller() { return controller_; }
    const Controller& controller() const { return controller_; }
    // The expander's registers, on a board with an MCP23008.
    const Mcp23008& mcp23008() const;
    const Mcp23017& mcp23017() const;
    // The pins' levels as the board's wires see them.
    wire::PinMask levels() const;

private:
    wire::Board board_;
    Controller controller_;
    std::unique_ptr<FrontEnd> frontEnd_;
};

}  // namespace lcd
