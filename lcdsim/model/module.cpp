#include "lcdsim/model/module.h"

namespace lcd {

Module::Module(wire::Board board) : board_(board) {
    levels_ = expanderLevels();
    follow(levels_);
}

void Module::portWrite(std::uint8_t port) {
    receive(std::span<const std::uint8_t>(&port, 1));
}

void Module::receive(std::span<const std::uint8_t> bytes) {
    switch (board_.expander) {
        case wire::Expander::mcp23008:
            mcp_.write(bytes, [this] { follow(mcp_.levels()); });
            return;
        case wire::Expander::mcp23017:
            mcp17_.write(bytes, [this] { follow(mcp17_.levels()); });
            return;
        case wire::Expander::pcf8574:
            break;
    }
    for (const std::uint8_t byte : bytes) {
        pcf_.write(byte);
        follow(pcf_.levels());
    }
}

std::uint8_t Module::portRead() {
    switch (board_.expander) {
        case wire::Expander::mcp23008:
            return mcp_.read(static_cast<std::uint8_t>(drivenLevels()),
                             static_cast<std::uint8_t>(drivenMask()));
        case wire::Expander::mcp23017:
            // A held button grounds its pin.
            return mcp17_.read(drivenLevels(), static_cast<wire::PinMask>(drivenMask() | buttons_));
        case wire::Expander::pcf8574:
            break;
    }
    return pcf_.read(static_cast<std::uint8_t>(drivenLevels()),
                     static_cast<std::uint8_t>(drivenMask()));
}

wire::PinMask Module::expanderLevels() const {
    switch (board_.expander) {
        case wire::Expander::mcp23008:
            return mcp_.levels();
        case wire::Expander::mcp23017:
            return mcp17_.levels();
        case wire::Expander::pcf8574:
            break;
    }
    return pcf_.levels();
}

wire::PinMask Module::litLeds() const {
    const wire::Wiring& w = board_.wiring;
    const wire::PinMask atLevel =
        static_cast<wire::PinMask>((w.backlightActiveHigh ? levels_ : ~levels_) & w.backlight);
    if (board_.expander != wire::Expander::mcp23017) {
        return atLevel;
    }
    return static_cast<wire::PinMask>(atLevel & mcp17_.outputs());
}

void Module::powerCycle() {
    controller_.powerOn();
    pcf_.powerOn();
    mcp_.powerOn();
    mcp17_.powerOn();
    output_.reset();
    levels_ = expanderLevels();
    follow(levels_);
}

void Module::follow(wire::PinMask levels) {
    const wire::Wiring& w = board_.wiring;
    const bool readBefore = w.rw && (levels_ & w.rw);
    // The controller acts on E's falling edge with what was set up while E was high.
    if ((levels_ & w.enable) && !(levels & w.enable)) {
        if (readBefore) {
            controller_.endRead(levels_ & w.rs);
        } else {
            controller_.latch(levels_ & w.rs, static_cast<std::uint8_t>(w.nibble(levels_) << 4));
        }
    }
    levels_ = levels;
    output_.reset();
    if (w.rw && (levels & w.rw) && (levels & w.enable)) {
        output_ = controller_.output(levels & w.rs);
    }
}

wire::PinMask Module::drivenMask() const {
    return output_ ? board_.wiring.dataMask() : 0;
}

wire::PinMask Module::drivenLevels() const {
    if (!output_) {
        return 0;
    }
    const auto nibble = static_cast<std::uint8_t>(*output_ >> 4);
    return static_cast<wire::PinMask>(board_.wiring.port(nibble, {}) & board_.wiring.dataMask());
}

}  // namespace lcd
