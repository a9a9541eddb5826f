// The PCF8574 port expander: one 8-bit latch and quasi-bidirectional pins. A
// pin written 0 sinks hard and reads 0; a pin written 1 is held up weakly and
// reads whatever drives it, 1 when nothing does. No registers: every byte
// written is the latch, every byte read is the pins.
#pragma once

#include <cstdint>

#include "lcdsim/model/port_expander.h"

namespace lcd {

class Pcf8574 final : public PortExpander {
public:
    void write(std::span<const std::uint8_t> transaction,
               const std::function<void()>& outputsChanged) override {
        for (const std::uint8_t value : transaction) {
            latch_ = value;
            outputsChanged();
        }
    }
    // The pins' levels with outside drivers on drivenMask driving driven.
    std::uint8_t read(std::uint8_t driven, std::uint8_t drivenMask) override {
        return latch_ & static_cast<std::uint8_t>((driven & drivenMask) | ~drivenMask);
    }
    // What the pins put on the wires they drive.
    std::uint8_t levels() const override { return latch_; }
    void powerOn() override { latch_ = 0xFF; }  // every pin high

private:
    std::uint8_t latch_ = 0xFF;
};

}  // namespace lcd
