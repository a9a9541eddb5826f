#include "display.h"

#include <thread>

#include "hd44780.h"

namespace morvane {

using namespace hd44780;

void Display::init(const Settings& settings) {
    if (!settings.problem.empty()) {
        log_.report(settings.problem);
    }
    settings_ = settings;
    bus_.reset();
    reachBus();
}

void Display::clear() {
    if (reachBus()) {
        writer_.instruction(kClearDisplay);
        transmit(kClearTime);
    }
}

void Display::moveTo(std::uint8_t address) {
    if (reachBus()) {
        writer_.instruction(kSetDdramAddress | (address & kDdramAddressMask));
        transmit(0us);
    }
}

void Display::print(std::string_view text) {
    if (text.empty() || !reachBus()) {
        return;
    }
    for (const char c : text) {
        writer_.data(static_cast<std::uint8_t>(c));
    }
    transmit(0us);
}

void Display::cursor(bool on) {
    if (reachBus()) {
        writer_.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0));
        transmit(0us);
    }
}

// A bus reached anew may have a module that was never initialised, or was
// power-cycled while we could not reach it: initialise before anything else.
bool Display::reachBus() {
    if (bus_) {
        return true;
    }
    if (!settings_) {
        return false;
    }
    OpenedBus opened = opener_(*settings_);
    if (!opened.bus) {
        log_.report(opened.error);
        return false;
    }
    bus_ = std::move(opened.bus);
    writer_.forget();
    return initialise();
}

// Initialisation by instruction: three wake-ups reach the 8-bit interface from
// any state, then 4-bit mode, two lines of 5x8 dots, display on, incrementing.
// Clear comes last, so that its wait is owed to the next operation, not paid here.
bool Display::initialise() {
    writer_.instructionNibble(kWakeNibble);
    if (!transmit(kAfterFirstWake)) {
        return false;
    }
    writer_.instructionNibble(kWakeNibble);
    if (!transmit(kAfterSecondWake)) {
        return false;
    }
    writer_.instructionNibble(kWakeNibble);
    writer_.instructionNibble(kFourBitNibble);
    writer_.instruction(kFunctionSet | kTwoLines);
    writer_.instruction(kDisplayControl | kDisplayOn);
    writer_.instruction(kEntryModeSet | kEntryIncrement);
    writer_.instruction(kClearDisplay);
    return transmit(kClearTime);
}

bool Display::transmit(std::chrono::microseconds settle) {
    const std::vector<std::uint8_t> bytes = writer_.take();
    payOwedWait();
    if (std::string error = bus_->send(bytes); !error.empty()) {
        log_.report(error);
        bus_.reset();
        return false;
    }
    log_.clear();
    readyAt_ = std::chrono::steady_clock::now() + settle;
    return true;
}

void Display::payOwedWait() {
    const auto now = std::chrono::steady_clock::now();
    if (now < readyAt_) {
        std::this_thread::sleep_until(readyAt_);
        waited_ += std::chrono::steady_clock::now() - now;
    }
}

}  // namespace morvane
