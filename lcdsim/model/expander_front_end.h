// A backpack's front end: a port expander whose pins reach the controller
// through a board's wiring (wire/wiring.h). The controller sees the pins'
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
    std::uint8_t read() override;
    void powerOn() override;
    bool backlight() const override { return wiring_.backlightOn(levels_); }

    const PortExpander& expander() const { return *expander_; }

private:
    // The controller's part in a change of the pins' levels.
    void follow(std::uint8_t levels);
    // The pins the controller drives while read, and their levels.
    std::uint8_t drivenMask() const;
    std::uint8_t drivenLevels() const;

    std::unique_ptr<PortExpander> expander_;
    wire::Wiring wiring_;
    Controller& controller_;
    std::uint8_t levels_ = 0;
    std::optional<std::uint8_t> output_;  // D7..D0 while the controller is read
};

}  // namespace lcd
