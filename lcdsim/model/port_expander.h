// A port expander's chip as the pins see it: what a write transaction does to
// the levels it drives, and what a read gives back. One model file per chip
// (lcdsim/model/pcf8574.h, lcdsim/model/mcp23008.h, lcdsim/model/mcp23017.h).
// Pins are wire::PinMask bits: a second port's in bits 8-15.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "wire/wiring.h"

namespace lcd {

class PortExpander {
public:
    virtual ~PortExpander() = default;

    // One write transaction; outputsChanged is called after each byte that
    // may change what the pins drive.
    virtual void write(std::span<const std::uint8_t> transaction,
                       const std::function<void()>& outputsChanged) = 0;
    // A read transaction begins: a chip whose reads start over at each one
    // (a PCF8575's at its first port) starts over here.
    virtual void startRead() {}
    // One byte of a read transaction, with outside drivers on drivenMask driving driven.
    virtual std::uint8_t read(wire::PinMask driven, wire::PinMask drivenMask) = 0;
    // What the pins put on the wires.
    virtual wire::PinMask levels() const = 0;
    // The pins that drive their level, able to light an LED; inputs do not.
    virtual wire::PinMask outputs() const = 0;
    virtual void powerOn() = 0;
};

}  // namespace lcd
