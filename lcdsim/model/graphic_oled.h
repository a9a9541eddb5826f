// A graphic OLED (SSD1306, SH1106) beside the display: not a character display,
// so nothing meant for one should ever reach it. It takes control bytes as the
// character controllers do; a read after a control byte with D/C# clear gives
// its status byte (D6 set while the display is off), after one with D/C# set the
// RAM, which is not modelled (0x00).
#pragma once

#include "lcdsim/model/bus_device.h"
#include "lcdsim/model/control_bytes.h"

namespace lcd {

class GraphicOled : public BusDevice {
public:
    // switchedOn: as a graphics program has left it, else as it powers on (off).
    GraphicOled(std::uint8_t address, bool switchedOn) : address_(address), on_(switchedOn) {}

    bool answers(std::uint8_t address, bool) const override { return address == address_; }
    void write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    std::uint8_t read(std::uint8_t address) override;
    void powerOn() override;
    std::string notedWrite(std::uint8_t) const override { return "a graphic display (SSD1306)"; }

    bool displayOn() const { return on_; }
    std::uint8_t status() const { return on_ ? 0x00 : 0x40; }

private:
    std::uint8_t address_;
    bool on_;
    ControlBytes link_;
};

}  // namespace lcd
