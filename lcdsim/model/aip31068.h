// The AiP31068: an HD44780 with an I2C interface that gives nothing to a read. Its
// instruction set has nothing beyond the HD44780's, so the ST7032's extended
// instructions reach it as cursor shifts and CGRAM address sets.
#pragma once

#include "lcdsim/model/control_byte_display.h"

namespace lcd {

class Aip31068 : public ControlByteDisplay {
public:
    using ControlByteDisplay::ControlByteDisplay;
    std::string_view chip() const override { return "AiP31068"; }

protected:
    void execute(bool rs, std::uint8_t value) override { hd44780(rs, value); }
};

}  // namespace lcd
