// The link through a backpack's port expander: each byte (on a 4-bit interface
// each nibble) an E pulse on the pins a wiring names (wire/wiring.h), RW kept low, the backlight
// kept on. What differs between expanders is one row of traits each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "morvane/kinds/link.h"
#include "wire/wiring.h"

namespace morvane {

// What the set-up leaves for the link to keep.
struct PortState {
    wire::PinMask kept = 0;        // pins outside the wiring: their latch as found
    wire::PinMask directions = 0;  // IODIR as set: 1 an input
};

struct ExpanderTraits {
    // The register every transaction names first; empty where every byte is the port.
    std::optional<std::uint8_t> lead;
    // Bytes a port value takes, the lowest pins first.
    std::size_t portBytes = 1;
    // Makes the expander the board's port, at first and after a power cut.
    BusResult (*setUp)(Bus& bus, std::uint8_t address, const wire::Board& board,
                       PortState& state) = nullptr;
    // A one-byte read gives the pins: quasi-bidirectional pins written high
    // read what the controller drives on them.
    bool readsPins = false;
    // Or the pins are read through registers: IODIR's first, to make D4-D7
    // inputs before RW goes high, and GPIO's first.
    std::optional<std::uint8_t> directions;
    std::optional<std::uint8_t> pins;
};

// The row for an expander.
const ExpanderTraits& expanderTraits(wire::Expander expander);

// IODIR as an MCP23008's set-up for board leaves it: the wired pins outputs.
std::uint8_t mcp23008Directions(const wire::Board& board);

class ExpanderLink final : public Link {
public:
    // pinsLow: every pin is known to be low already, as identifying a PCF8574
    // leaves it, so RS needs no time to settle before the first pulse.
    ExpanderLink(Bus& bus, std::uint8_t address, const wire::Board& board, bool pinsLow = false);
    ExpanderLink(const ExpanderLink&) = delete;
    ExpanderLink& operator=(const ExpanderLink&) = delete;

    void instruction(std::uint8_t value) override;
    void data(std::uint8_t value) override;
    int interfaceWidth() const override { return wiring_.interfaceWidth(); }
    void wakeUp(std::uint8_t functionSet) override;
    std::size_t dataFitting(std::size_t budget) const override;
    Costs costs() const override;
    BusResult flush() override;
    BusResult setUp() override;
    ControllerReader* reader() override;

    // The bytes built since the last flush, taken (for a test or a bench).
    std::vector<std::uint8_t> take();

private:
    // The port values of a read, sent whenever a read must follow them.
    class PinReader final : public ControllerReader {
    public:
        explicit PinReader(ExpanderLink& link) : link_(link) {}
        BusResult read(bool rs, std::uint8_t& value) override;
        void instruction(std::uint8_t value) override;
        BusResult finish() override;

    private:
        ExpanderLink& link_;
    };

    // One E pulse with lines (D7..D0) on the data pins wired.
    void pulse(bool rs, std::uint8_t lines);
    // A byte: one pulse, or on a 4-bit interface its two nibbles.
    void byte(bool rs, std::uint8_t value);
    // E pulses a byte takes.
    std::size_t pulsesPerByte() const { return wiring_.eightBit() ? 1 : 2; }
    void push(wire::PinMask port);
    // IODIR for reading (D4-D7 inputs) or writing, sent after what is built.
    BusResult direct(bool reading);

    Bus& bus_;
    std::uint8_t address_;
    const ExpanderTraits& traits_;
    wire::Board board_;
    const wire::Wiring& wiring_ = board_.wiring;
    PinReader reader_{*this};
    std::vector<std::uint8_t> bytes_;
    std::optional<bool> rs_;  // what the port's RS pin holds now, RW low
    PortState state_;
    bool reading_ = false;  // D4-D7 made inputs
};

}  // namespace morvane
