#include "lcdsim/model/control_byte_display.h"

#include <array>

#include "lcdsim/model/aip31068.h"
#include "lcdsim/model/st7032.h"
#include "lcdsim/model/us2066.h"

namespace lcd {

namespace {

constexpr std::array kKinds{
    NamedControllerKind{"aip31068", ControllerKind::aip31068, 0x3E},
    NamedControllerKind{"st7032", ControllerKind::st7032, 0x3E},
    NamedControllerKind{"us2066", ControllerKind::us2066, 0x3C},
};

// Function set, with the interface's width: over I2C these controllers are 8-bit
// whatever DL says.
constexpr std::uint8_t kFunctionSetMask = 0xE0;
constexpr std::uint8_t kFunctionSet = 0x20;
constexpr std::uint8_t kEightBitInterface = 0x10;

}  // namespace

std::span<const NamedControllerKind> controllerKinds() {
    return kKinds;
}

std::optional<NamedControllerKind> parseControllerKind(std::string_view name) {
    for (const NamedControllerKind& kind : kKinds) {
        if (kind.name == name) {
            return kind;
        }
    }
    return std::nullopt;
}

void ControlByteDisplay::write(std::uint8_t, std::span<const std::uint8_t> bytes) {
    link_.receive(bytes, [this](bool rs, std::uint8_t value) { execute(rs, value); });
}

// What the controller drives while read: RAM with RS set (moving the counter),
// else the busy flag, never set in the model, and the address counter; nothing
// where it cannot be read.
std::uint8_t ControlByteDisplay::read(std::uint8_t) {
    if (!readable()) {
        return 0xFF;
    }
    const bool rs = link_.lastRs();
    const std::uint8_t value = controller_.output(rs);
    controller_.endRead(rs);
    return value;
}

void ControlByteDisplay::powerOn() {
    controller_.powerOn();
    link_.powerOn();
    reset();
}

void ControlByteDisplay::hd44780(bool rs, std::uint8_t value) {
    if (!rs && (value & kFunctionSetMask) == kFunctionSet) {
        value |= kEightBitInterface;
    }
    controller_.latch(rs, value);
}

std::unique_ptr<ControlByteDisplay> makeControlByteDisplay(ControllerKind kind,
                                                           std::uint8_t address) {
    switch (kind) {
        case ControllerKind::aip31068:
            return std::make_unique<Aip31068>(address);
        case ControllerKind::st7032:
            return std::make_unique<St7032>(address);
        case ControllerKind::us2066:
            return std::make_unique<Us2066>(address);
    }
    return nullptr;
}

}  // namespace lcd
