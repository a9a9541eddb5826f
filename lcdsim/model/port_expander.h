// A port expander's chip as the pins see it: what a write transaction does to
// the levels it drives, and what a read gives back. One model file per chip
// (lcdsim/model/pcf8574.h, lcdsim/model/mcp23008.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace lcd {

class PortExpander {
public:
    virtual ~PortExpander() = default;

    // One write transaction; outputsChanged is called after each byte that
    // may change what the pins drive.
    virtual void write(std::span<const std::uint8_t> transaction,
                       const std::function<void()>& outputsChanged) = 0;
    // One byte of a read transaction, with outside drivers on drivenMask driving driven.
    virtual std::uint8_t read(std::uint8_t driven, std::uint8_t drivenMask) = 0;
    // What the pins put on the wires.
    virtual std::uint8_t levels() const = 0;
    virtual void powerOn() = 0;
};

}  // namespace lcd
