// The US2066 (and the SSD1311, its twin): an HD44780 instruction set, an
// extended set behind the function set's RE bit (among them the extended
// function set, whose NW bit gives four lines at 0x00, 0x20, 0x40 and 0x60) and
// an OLED set behind SD. Its I2C interface can be read: after a control byte
// with D/C# clear, the busy flag and the address counter; with it set, the RAM.
#pragma once

#include <optional>

#include "lcdsim/model/control_byte_display.h"

namespace lcd {

class Us2066 : public ControlByteDisplay {
public:
    using ControlByteDisplay::ControlByteDisplay;
    std::string_view chip() const override { return "US2066"; }

    std::uint8_t contrast() const { return contrast_; }

protected:
    bool readable() const override { return true; }
    void execute(bool rs, std::uint8_t value) override;
    void reset() override;

private:
    void extendedInstruction(std::uint8_t value);
    void oledInstruction(std::uint8_t value);

    bool extended_ = false;  // RE
    bool oled_ = false;      // SD
    // An instruction that takes one more byte, and whether that byte comes as
    // data (function selection A and B) or as an instruction (the OLED set).
    struct Argument {
        std::uint8_t instruction;
        bool asData;
    };
    std::optional<Argument> awaited_;
    std::uint8_t contrast_ = 0x7F;
};

}  // namespace lcd
