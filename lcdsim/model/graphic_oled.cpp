#include "lcdsim/model/graphic_oled.h"

namespace lcd {

namespace {

constexpr std::uint8_t kDisplayOff = 0xAE;
constexpr std::uint8_t kDisplayOn = 0xAF;

}  // namespace

void GraphicOled::write(std::uint8_t, std::span<const std::uint8_t> bytes) {
    link_.receive(bytes, [this](bool dataByte, std::uint8_t value) {
        if (!dataByte && (value == kDisplayOn || value == kDisplayOff)) {
            on_ = value == kDisplayOn;
        }
    });
}

std::uint8_t GraphicOled::read(std::uint8_t) {
    return link_.lastRs() ? 0x00 : status();
}

void GraphicOled::powerOn() {
    on_ = false;
    link_.powerOn();
}

}  // namespace lcd
