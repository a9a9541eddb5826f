// A character display whose controller speaks I2C itself: each write starts with
// a control byte (control_bytes.h), and the instructions are the HD44780's in
// 8-bit form with each controller's own additions. The glass is drawn from the
// HD44780 model inside; each kind says what it adds and whether it can be read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "lcdsim/model/bus_device.h"
#include "lcdsim/model/control_bytes.h"
#include "lcdsim/model/controller.h"

namespace lcd {

enum class ControllerKind { aip31068, st7032, us2066 };

struct NamedControllerKind {
    std::string_view name;  // as --controller takes it
    ControllerKind kind;
    std::uint8_t firstAddress;
};

// Every kind, in the order the help lists them.
std::span<const NamedControllerKind> controllerKinds();
std::optional<NamedControllerKind> parseControllerKind(std::string_view name);

class ControlByteDisplay : public BusDevice {
public:
    explicit ControlByteDisplay(std::uint8_t address) : address_(address) {}

    // A read is acknowledged, as the address decoder takes it; a chip that cannot
    // be read then drives nothing, and the pull-ups give 0xFF.
    bool answers(std::uint8_t address, bool) const override { return address == address_; }
    void write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    std::uint8_t read(std::uint8_t address) override;
    void powerOn() override;

    // The chip's name, as the status line says it.
    virtual std::string_view chip() const = 0;
    const Controller& controller() const { return controller_; }
    std::uint8_t address() const { return address_; }
    // Whether the glass shows the controller's text: it is on, and has what it
    // needs to drive the panel.
    virtual bool glassShows() const { return controller_.displayOn(); }

protected:
    // Whether the chip drives SDA for a read at all.
    virtual bool readable() const { return false; }
    // One instruction (rs false) or data byte, as the control byte says.
    virtual void execute(bool rs, std::uint8_t value) = 0;
    // The HD44780 part: an instruction or data byte in 8-bit form.
    void hd44780(bool rs, std::uint8_t value);
    virtual void reset() {}

    Controller controller_;
    ControlBytes link_;

private:
    std::uint8_t address_;
};

std::unique_ptr<ControlByteDisplay> makeControlByteDisplay(ControllerKind kind,
                                                           std::uint8_t address);

}  // namespace lcd
