// A link carries instructions and data to a module's controller, as the board
// wants them on the bus. It knows bytes and transactions, not what they mean:
// what is built goes out at the next flush, and the owner decides when.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvane/buses/bus.h"

namespace morvane {

// Reading the controller back, where the board lets it: with rs low its busy
// flag and address counter, with rs high the RAM at the counter.
class ControllerReader {
public:
    virtual ~ControllerReader() = default;

    // Sends what is built, then reads the register a nibble at a time.
    virtual BusResult read(bool rs, std::uint8_t& value) = 0;
    // An instruction between reads: each nibble sets the control pins afresh.
    virtual void instruction(std::uint8_t value) = 0;
    // The board back to writing, and everything still to send.
    virtual BusResult finish() = 0;
};

class Link {
public:
    virtual ~Link() = default;

    virtual void instruction(std::uint8_t value) = 0;
    virtual void data(std::uint8_t value) = 0;
    // The width of the controller's interface as the board wires it: 8, or 4
    // (each byte two E pulses).
    virtual int interfaceWidth() const = 0;
    // A function set of the wake-up or the switch to 4 bits, as one E pulse:
    // on a 4-bit interface its high nibble alone.
    virtual void wakeUp(std::uint8_t functionSet) = 0;
    // How many data bytes fit, after what is built, in one transaction of at
    // most budget bytes.
    virtual std::size_t dataFitting(std::size_t budget) const = 0;

    // What the board puts on the bus, in bytes, for a character amid data, for
    // an instruction right after data, and for the first character after an
    // instruction over what it costs amid data: so that a print can tell
    // whether moving the counter past cells costs less than writing them. A
    // bus that frames each byte on its own (an SMBus host's send byte, with its
    // address byte each time) scales all three alike.
    struct Costs {
        std::size_t character = 0;
        std::size_t instruction = 0;
        std::size_t backToData = 0;
    };
    virtual Costs costs() const = 0;
    // Sends what is built since the last flush.
    virtual BusResult flush() = 0;

    // Makes the board ready to carry instructions, at first and after a power cut.
    virtual BusResult setUp() = 0;
    // The controller read through the board; nullptr where the board cannot.
    virtual ControllerReader* reader() = 0;
};

}  // namespace morvane
