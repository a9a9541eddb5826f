// A character module as it hangs on the bus: a PCF8574 port expander wired to an
// HD44780 (P0 = RS, P1 = RW, P2 = E, P3 = backlight, P4..P7 = D4..D7).
#pragma once

#include <cstdint>
#include <span>

#include "lcdsim/model/controller.h"

namespace lcd {

class Module {
public:
    // One byte written to the port expander.
    void portWrite(std::uint8_t port);
    // The bytes of one I2C write transaction addressed to this module.
    void receive(std::span<const std::uint8_t> bytes);
    // One byte read from the port expander: its pins, each written high held up
    // weakly, so a pin reads what drives it.
    std::uint8_t portRead() const { return port_; }
    // Pulling the supply: the expander's pins float high, the controller resets.
    void powerCycle();

    bool backlight() const { return port_ & kBacklight; }
    Controller& controller() { return controller_; }
    const Controller& controller() const { return controller_; }

    static constexpr std::uint8_t kRs = 0x01;
    static constexpr std::uint8_t kRw = 0x02;
    static constexpr std::uint8_t kEnable = 0x04;
    static constexpr std::uint8_t kBacklight = 0x08;

private:
    Controller controller_;
    std::uint8_t port_ = 0xFF;  // the PCF8574's pins are high after power-on
};

}  // namespace lcd
