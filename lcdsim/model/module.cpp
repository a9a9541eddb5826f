#include "lcdsim/model/module.h"

namespace lcd {

void Module::portWrite(std::uint8_t port) {
    // The controller latches on E's falling edge what was set up while E was high.
    const bool fallingEdge = (port_ & kEnable) && !(port & kEnable);
    if (fallingEdge && !(port_ & kRw)) {
        controller_.latch(port_ & kRs, port_ & 0xF0);
    }
    port_ = port;
}

void Module::receive(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        portWrite(byte);
    }
}

void Module::powerCycle() {
    controller_.powerOn();
    port_ = 0xFF;
}

}  // namespace lcd
