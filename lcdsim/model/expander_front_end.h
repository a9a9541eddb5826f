// A backpack's front end: a port expander whose pins reach the controller
// through a board's wiring (wire/wiring.h), and the buttons a board wires from
// its pins to ground (the MCP23017 plate's). The controller sees the pins'
// levels: E's falling edge latches a write with RW low, and with RW and E high
// it drives D4-D7 for the expander to read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "lcdsim/model/controller.h"
#include "lcdsim/model/front_end.h"
#include "lcdsim/model/port_expander.h"

namespace lcd {

class ExpanderFrontEnd : public FrontEnd {
public:
    ExpanderFrontEnd(std::unique_ptr<PortExpander> expander, const wire::Wiring& wiring,
                     Controller& controller);

    void receive(std::span<const std::uint8_t> bytes) override;
    void startRead() override { expander_->startRead(); }
    std::uint8_t read() override;
    void powerOn() override;
    bool backlight() const override { return litLeds() == wiring_.backlight; }
    // At the level that lights them, and driven there: an input lights nothing.
    wire::PinMask litLeds() const override;
    void holdButtons(wire::PinMask pins) override { buttons_ = pins; }
    wire::PinMask buttonsHeld() const override { return buttons_; }

    const PortExpander& expander() const { return *expander_; }
    wire::PinMask levels() const { return levels_; }

private:
    // The controller's part in a change of the pins' levels.
    void follow(wire::PinMask levels);
    // The pins the controller drives while read, and their levels.
    wire::PinMask drivenMask() const;
    wire::PinMask drivenLevels() const;

    std::unique_ptr<PortExpander> expander_;
    wire::Wiring wiring_;
    Controller& controller_;
    wire::PinMask levels_ = 0;
    wire::PinMask buttons_ = 0;
    std::optional<std::uint8_t> output_;  // D7..D0 while the controller is read
};

}  // namespace lcd
