// The MCP23008 port expander (wire/mcp23008.h): eleven registers behind a
// pointer that each write transaction sets with its first byte. Pins that IODIR
// makes outputs drive OLAT; the others are inputs, pulled up where GPPU says.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "lcdsim/model/port_expander.h"
#include "wire/mcp23008.h"

namespace lcd {

class Mcp23008 final : public PortExpander {
public:
    Mcp23008() { powerOn(); }

    // One write transaction; outputsChanged is called after each byte that
    // changes what the pins drive.
    void write(std::span<const std::uint8_t> transaction,
               const std::function<void()>& outputsChanged) override;
    // One byte of a read transaction, from the register at the pointer; GPIO
    // reads the pins, with outside drivers on drivenMask driving driven.
    std::uint8_t read(std::uint8_t driven, std::uint8_t drivenMask) override;
    // What the pins put on the wires: outputs their latch, inputs their pull-up.
    std::uint8_t levels() const override;
    void powerOn() override;

    std::uint8_t reg(std::uint8_t address) const { return registers_.at(address); }

private:
    void advance();

    std::array<std::uint8_t, wire::mcp23008::kRegisterCount> registers_{};
    std::uint8_t pointer_ = 0;
};

}  // namespace lcd
