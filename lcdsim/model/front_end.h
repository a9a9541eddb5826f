// A module's front end: what stands between the bus and the controller. The
// bytes of each write transaction go in; each byte of a read comes out. A
// backpack's port expander is one (morvane's expander link drives it); a
// controller with its own I2C interface would be another.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "wire/wiring.h"

namespace lcd {

class Controller;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The bytes of one I2C write transaction addressed to the module.
    virtual void receive(std::span<const std::uint8_t> bytes) = 0;
    // A read transaction begins, before its first byte.
    virtual void startRead() {}
    // One byte of a read transaction.
    virtual std::uint8_t read() = 0;
    // Pulling the supply; the controller has been reset already.
    virtual void powerOn() = 0;
    virtual bool backlight() const = 0;
    // The backlight pins whose LED is lit (wire::Wiring's backlight bits).
    virtual wire::PinMask litLeds() const = 0;
    // Buttons wired to the front end's pins, held: each pulls its pin low.
    virtual void holdButtons(wire::PinMask) {}
    virtual wire::PinMask buttonsHeld() const { return 0; }
};

// The front end a board has, driving controller.
std::unique_ptr<FrontEnd> makeFrontEnd(const wire::Board& board, Controller& controller);

}  // namespace lcd
