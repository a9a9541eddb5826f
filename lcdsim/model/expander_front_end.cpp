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
    // A held button grounds its pin.
    return expander_->read(drivenLevels(), static_cast<wire::PinMask>(drivenMask() | buttons_));
}

wire::PinMask ExpanderFrontEnd::litLeds() const {
    const wire::PinMask atLevel = static_cast<wire::PinMask>(
        (wiring_.backlightActiveHigh ? levels_ : ~levels_) & wiring_.backlight);
    return static_cast<wire::PinMask>(atLevel & expander_->outputs());
}

void ExpanderFrontEnd::powerOn() {
    expander_->powerOn();
    output_.reset();
    levels_ = expander_->levels();
    follow(levels_);
}

void ExpanderFrontEnd::follow(wire::PinMask levels) {
    const wire::Wiring& w = wiring_;
    const bool readBefore = w.rw && (levels_ & w.rw);
    // The controller acts on E's falling edge with what was set up while E was high.
    if ((levels_ & w.enable) && !(levels & w.enable)) {
        if (readBefore) {
            controller_.endRead(levels_ & w.rs);
        } else {
            controller_.latch(levels_ & w.rs, w.dataLines(levels_));
        }
    }
    levels_ = levels;
    output_.reset();
    if (w.rw && (levels & w.rw) && (levels & w.enable)) {
        output_ = controller_.output(levels & w.rs);
    }
}

wire::PinMask ExpanderFrontEnd::drivenMask() const {
    return output_ ? wiring_.dataMask() : 0;
}

wire::PinMask ExpanderFrontEnd::drivenLevels() const {
    if (!output_) {
        return 0;
    }
    return static_cast<wire::PinMask>(wiring_.portFor(*output_, {}) & wiring_.dataMask());
}

}  // namespace lcd
