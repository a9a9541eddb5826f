#include "morvane/display.h"

#include <thread>

#include "morvane/board_detection.h"
#include "morvane/messages.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"

namespace morvane {

using namespace wire::hd44780;

void Display::init(const Settings& settings) {
    if (!settings.problems.empty()) {
        log_.report(messages::settingProblems(settings.problems));
    }
    bus_.reset();
    settings_.reset();
    // An address every device hears (the general call) or one kept for the bus
    // itself is never written to.
    if (settings.addressUsable) {
        settings_ = settings;
        reachBus(true);
    }
}

void Display::clear() {
    perform([&] { writer_.instruction(kClearDisplay); }, kClearTime);
}

void Display::moveTo(std::uint8_t address) {
    perform([&] { writer_.instruction(kSetDdramAddress | (address & kDdramAddressMask)); }, 0us);
}

void Display::print(std::string_view text) {
    if (text.empty()) {
        return;
    }
    perform(
        [&] {
            for (const char c : text) {
                writer_.data(static_cast<std::uint8_t>(c));
            }
        },
        0us);
}

void Display::cursor(bool on) {
    perform([&] { writer_.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0)); }, 0us);
}

// A display that went away (lcdsim restarted, an adapter plugged in again) is
// found gone only by the operation that tries it. Reaching it anew initialises
// the module, which clears it, so nothing half-sent stays behind; the operation
// then goes to the display that is there now, instead of being lost.
void Display::perform(const std::function<void()>& build, std::chrono::microseconds settle) {
    if (!reachBus()) {
        return;
    }
    build();
    BusResult sent = transmit(settle);
    if (sent.status == BusStatus::gone) {
        if (!reachBus()) {
            return;  // it said why
        }
        build();
        sent = transmit(settle);
    }
    if (!sent) {
        log_.report(messages::busFailure(sent.error));
    }
}

// A bus reached anew may have a module that was never initialised, or was
// power-cycled while we could not reach it: initialise before anything else.
bool Display::reachBus(bool asked) {
    if (bus_) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!settings_ || (!asked && searchFailedAt_ && now - *searchFailedAt_ < kSearchInterval)) {
        return false;
    }
    Search search = finder_(*settings_);
    // How the display was found, and what stopped it: one group, said once
    // however many presses run into it.
    std::vector<std::string> said = messages::search(search);
    if (!search.bus) {
        searchFailedAt_ = now;
        log_.report(said);
        return false;
    }
    searchFailedAt_.reset();
    bus_ = std::move(search.bus);
    address_ = search.address;
    const Detection detection = detectBoard(*bus_, address_, search.expander, *settings_,
                                            [this](std::chrono::microseconds time) {
                                                readyAt_ = std::chrono::steady_clock::now() + time;
                                                payOwedWait();
                                            });
    if (std::string line = messages::board(detection, *settings_, *bus_, address_);
        detection.result && !line.empty()) {
        said.push_back(line);
    }
    const BusResult setUpResult = detection.result ? setUp(detection.board) : detection.result;
    if (!setUpResult) {
        said.push_back(messages::busFailure(setUpResult.error));
    }
    if (!said.empty()) {
        log_.report(said);
    }
    if (!setUpResult) {
        bus_.reset();
        return false;
    }
    if (const BusResult initialised = initialise(detection.readsBack); !initialised) {
        log_.report(messages::busFailure(initialised.error));
        return false;
    }
    return true;
}

// The writer for the board found; an MCP23008 is made the board's port first.
BusResult Display::setUp(const wire::Board& board) {
    board_ = board;
    writer_ = PortWriter(board.wiring);
    if (board.expander != wire::Expander::mcp23008) {
        return {};
    }
    return setUpMcp23008(*bus_, address_, board.wiring);
}

// Initialisation by instruction: three wake-ups reach the 8-bit interface from
// any state, then 4-bit mode, two lines of 5x8 dots, display on, incrementing.
// Clear comes last, so that its wait is owed to the next operation, not paid here.
// A controller that has just read back is idle in step with 4-bit mode: its first
// wake-up is only a high nibble, and needs no more than the second's wait.
// A write refused for its length never reached the pins; still, an
// initialisation that met one is done again whole, so that nothing half-sent stays.
BusResult Display::initialise(bool readBack) {
    const int refusals = bus_->refusals();
    BusResult result = initialiseOnce(readBack);
    if (result && bus_->refusals() != refusals) {
        result = initialiseOnce(readBack);
    }
    return result;
}

BusResult Display::initialiseOnce(bool readBack) {
    writer_.instructionNibble(kWakeNibble);
    if (BusResult sent = transmit(readBack ? kAfterSecondWake : kAfterFirstWake); !sent) {
        return sent;
    }
    writer_.instructionNibble(kWakeNibble);
    if (BusResult sent = transmit(kAfterSecondWake); !sent) {
        return sent;
    }
    writer_.instructionNibble(kWakeNibble);
    writer_.instructionNibble(kFourBitNibble);
    writer_.instruction(kFunctionSet | kTwoLines);
    writer_.instruction(kDisplayControl | kDisplayOn);
    writer_.instruction(kEntryModeSet | kEntryIncrement);
    writer_.instruction(kClearDisplay);
    return transmit(kClearTime);
}

BusResult Display::transmit(std::chrono::microseconds settle) {
    const std::vector<std::uint8_t> bytes = writer_.take();
    payOwedWait();
    // An MCP23008's pointer stays on OLAT: each transaction names it, then every
    // byte after it is the port.
    const std::optional<std::uint8_t> lead = board_.expander == wire::Expander::mcp23008
                                                 ? std::optional(wire::mcp23008::kOlat)
                                                 : std::nullopt;
    BusResult result = bus_->send(address_, bytes, lead);
    if (const std::optional<std::size_t> limit = bus_->takeLearnedLimit()) {
        log_.report(messages::lengthLimit(*bus_, *limit));
    }
    if (!result) {
        bus_.reset();
        return result;
    }
    log_.clear();
    readyAt_ = std::chrono::steady_clock::now() + settle;
    return result;
}

void Display::payOwedWait() {
    const auto now = std::chrono::steady_clock::now();
    if (now < readyAt_) {
        std::this_thread::sleep_until(readyAt_);
        waited_ += std::chrono::steady_clock::now() - now;
    }
}

}  // namespace morvane
