// Something on the virtual bus that is not the backpack module: a controller
// with its own I2C interface, a backlight chip, a graphic display. Each answers
// the addresses it has and takes whole transactions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace lcd {

class BusDevice {
public:
    virtual ~BusDevice() = default;

    // Whether the device acknowledges this address, for a read or for a write.
    virtual bool answers(std::uint8_t address, bool read) const = 0;
    // The bytes of one write transaction sent to address.
    virtual void write(std::uint8_t address, std::span<const std::uint8_t> bytes) = 0;
    // A read transaction begins at address (a chip whose reads start over at
    // each one, as a sensor's result does, starts over here).
    virtual void startRead(std::uint8_t /*address*/) {}
    // One byte of a read transaction at address.
    virtual std::uint8_t read(std::uint8_t address) = 0;
    // Pulling the supply.
    virtual void powerOn() = 0;
    // What a write to this address is, when it is worth saying that it happened
    // ("the PCA9633's All-Call address"); empty when it is not.
    virtual std::string notedWrite(std::uint8_t /*address*/) const { return {}; }
};

}  // namespace lcd
