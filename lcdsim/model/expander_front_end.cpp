#include "lcdsim/model/expander_front_end.h"

namespace lcd {

ExpanderFrontEnd::ExpanderFrontEnd(std::unique_ptr<PortExpander> expander,
                                   const wire::Wiring& wiring, Controller& controller)
    : expander_(std::move(expander)), wiring_(wiring), controller_(controller) {
    levels_ = expander_->levels();
    follow(levels_);
}

void ExpanderFrontEnd::receive(std::span<const std::uint8_t> bytes) {
    expander_->write(bytes, [this] { follow(expander_->levels()); });
}

std::uint8_t ExpanderFrontEnd::read() {
    return expander_->read(drivenLevels(), drivenMask());
}

void ExpanderFrontEnd::powerOn() {
    expander_->powerOn();
    output_.reset();
    levels_ = expander_->levels();
    follow(levels_);
}

void ExpanderFrontEnd::follow(std::uint8_t levels) {
    const wire::Wiring& w = wiring_;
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

std::uint8_t ExpanderFrontEnd::drivenMask() const {
    return output_ ? wiring_.dataMask() : 0;
}

std::uint8_t ExpanderFrontEnd::drivenLevels() const {
    if (!output_) {
        return 0;
    }
    const auto nibble = static_cast<std::uint8_t>(*output_ >> 4);
    return wiring_.port(nibble, {}) & wiring_.dataMask();
}

}  // namespace lcd
