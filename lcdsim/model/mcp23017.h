// The MCP23017 port expander (wire/mcp23017.h): two ports of eight pins, 21
// registers and IOCON behind a pointer that each write transaction sets with
// its first byte. IOCON.BANK chooses which map the pointer addresses, at once;
// IOCON.SEQOP stops the pointer stepping on (in BANK=0 it then toggles between
// a pair's A and B register). PinMask that IODIR makes outputs drive OLAT; the
// others are inputs, pulled up where GPPU says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "lcdsim/model/port_expander.h"
#include "wire/mcp23017.h"
#include "wire/wiring.h"

namespace lcd {

class Mcp23017 final : public PortExpander {
public:
    Mcp23017() { powerOn(); }

    // One write transaction; outputsChanged is called after each byte that
    // changes what the pins drive.
    void write(std::span<const std::uint8_t> transaction,
               const std::function<void()>& outputsChanged) override;
    // A bare chip's write: no pins to follow.
    void write(std::span<const std::uint8_t> transaction) {
        write(transaction, [] {});
    }
    // One byte of a read transaction, from the register at the pointer; GPIO
    // reads the pins (port A bits 0-7, port B 8-15), with outside drivers on
    // drivenMask driving driven.
    std::uint8_t read(wire::PinMask driven, wire::PinMask drivenMask) override;
    // A bare chip's read: nothing outside drives its pins.
    std::uint8_t read() { return read(0, 0); }
    // What the pins put on the wires: outputs their latch, inputs their pull-up.
    wire::PinMask levels() const override;
    // The pins IODIR makes outputs.
    wire::PinMask outputs() const override { return static_cast<wire::PinMask>(~inputs()); }
    void powerOn() override;

    std::uint8_t reg(wire::mcp23017::Kind kind, wire::mcp23017::Port port) const;
    bool bank1() const { return iocon() & wire::mcp23017::kBank; }
    // Reads of INTCAP or GPIO, each of which would clear a pending interrupt.
    int interruptClearingReads() const { return interruptClearingReads_; }

private:
    std::uint8_t& at(wire::mcp23017::Kind kind, wire::mcp23017::Port port);
    std::uint8_t iocon() const { return reg(wire::mcp23017::Kind::iocon, wire::mcp23017::Port::a); }
    wire::PinMask inputs() const;
    void advance();

    // Each port's registers in the MCP23008's order; IOCON is port A's.
    std::array<std::array<std::uint8_t, wire::mcp23017::kKindCount>, 2> registers_{};
    std::uint8_t pointer_ = 0;
    int interruptClearingReads_ = 0;
};

}  // namespace lcd
