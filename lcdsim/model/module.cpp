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
    if (mcp()) {
        mcp_.write(bytes, [this] { follow(mcp_.levels()); });
        return;
    }
    for (const std::uint8_t byte : bytes) {
        pcf_.write(byte);
        follow(pcf_.levels());
    }
}

std::uint8_t Module::portRead() {
    return mcp() ? mcp_.read(drivenLevels(), drivenMask())
                 : pcf_.read(drivenLevels(), drivenMask());
}

void Module::powerCycle() {
    controller_.powerOn();
    pcf_.powerOn();
    mcp_.powerOn();
    output_.reset();
    levels_ = expanderLevels();
    follow(levels_);
}

void Module::follow(std::uint8_t levels) {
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

std::uint8_t Module::drivenMask() const {
    return output_ ? board_.wiring.dataMask() : 0;
}

std::uint8_t Module::drivenLevels() const {
    if (!output_) {
        return 0;
    }
    const auto nibble = static_cast<std::uint8_t>(*output_ >> 4);
    return board_.wiring.port(nibble, {}) & board_.wiring.dataMask();
}

}  // namespace lcd
