// The Sitronix ST7032i: an HD44780 instruction set with a second table chosen by
// the function set's IS bit (bias and oscillator, icon RAM address, power and
// contrast, follower), an I2C interface that gives nothing to a read, and the panel's
// drive voltage made on the chip: at 3.3 V the glass shows nothing until the
// booster and the voltage follower are on.
#pragma once

#include "lcdsim/model/control_byte_display.h"

namespace lcd {

class St7032 : public ControlByteDisplay {
public:
    using ControlByteDisplay::ControlByteDisplay;
    std::string_view chip() const override { return "ST7032i"; }

    bool glassShows() const override {
        return controller_.displayOn() && boosterOn_ && followerOn_;
    }
    bool boosterOn() const { return boosterOn_; }
    bool followerOn() const { return followerOn_; }
    bool iconsOn() const { return iconsOn_; }
    // C5-C0.
    std::uint8_t contrast() const { return contrast_; }

protected:
    void execute(bool rs, std::uint8_t value) override;
    void reset() override;

private:
    // One instruction of the second table; false when the instruction is common
    // to both and goes to the HD44780 part.
    bool extendedInstruction(std::uint8_t value);

    bool extended_ = false;     // IS
    bool iconAddress_ = false;  // data goes to the icon RAM until a RAM address is set
    bool boosterOn_ = false;
    bool followerOn_ = false;
    bool iconsOn_ = false;
    std::uint8_t contrast_ = 0;
};

}  // namespace lcd
