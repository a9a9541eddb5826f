#include "morvane/display.h"

#include <thread>

#include "morvane/board_detection.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"

namespace morvane {

using namespace wire::hd44780;

void Display::init(const Settings& settings) {
    if (!settings.problem.empty()) {
        log_.report(settings.problem);
    }
    settings_ = settings;
    bus_.reset();
    reachBus();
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
    if (transmit(settle) == Sent::busGone && reachBus()) {
        build();
        if (transmit(settle) == Sent::busGone) {
            log_.report(goneLine_);
        }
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
        opened.notes.push_back(opened.error);
        log_.report(opened.notes);
        return false;
    }
    bus_ = std::move(opened.bus);
    address_ = opened.address;
    const Detection detection =
        detectBoard(*bus_, address_, *settings_, [this](std::chrono::microseconds time) {
            readyAt_ = std::chrono::steady_clock::now() + time;
            payOwedWait();
        });
    // How the display was found, and what stopped it: one group, said once
    // however many presses run into it.
    std::vector<std::string>& said = opened.notes;
    if (!detection.line.empty()) {
        said.push_back(detection.line);
    }
    const std::string failure = detection.result ? setUp(detection.board) : detection.result.line;
    if (!failure.empty()) {
        said.push_back(failure);
    }
    if (!said.empty()) {
        log_.report(said);
    }
    if (!failure.empty()) {
        bus_.reset();
        return false;
    }
    if (!initialise(detection.readsBack)) {
        if (!goneLine_.empty()) {
            log_.report(goneLine_);
        }
        return false;
    }
    return true;
}

// The writer for the board found; an MCP23008 is made the board's port first.
// Returns what failed, or nothing.
std::string Display::setUp(const wire::Board& board) {
    board_ = board;
    writer_ = PortWriter(board.wiring);
    if (board.expander != wire::Expander::mcp23008) {
        return {};
    }
    return setUpMcp23008(*bus_, address_, board.wiring).line;
}

// Initialisation by instruction: three wake-ups reach the 8-bit interface from
// any state, then 4-bit mode, two lines of 5x8 dots, display on, incrementing.
// Clear comes last, so that its wait is owed to the next operation, not paid here.
// A controller that has just read back is idle in step with 4-bit mode: its first
// wake-up is only a high nibble, and needs no more than the second's wait.
bool Display::initialise(bool readBack) {
    writer_.instructionNibble(kWakeNibble);
    if (transmit(readBack ? kAfterSecondWake : kAfterFirstWake) != Sent::yes) {
        return false;
    }
    writer_.instructionNibble(kWakeNibble);
    if (transmit(kAfterSecondWake) != Sent::yes) {
        return false;
    }
    writer_.instructionNibble(kWakeNibble);
    writer_.instructionNibble(kFourBitNibble);
    writer_.instruction(kFunctionSet | kTwoLines);
    writer_.instruction(kDisplayControl | kDisplayOn);
    writer_.instruction(kEntryModeSet | kEntryIncrement);
    writer_.instruction(kClearDisplay);
    return transmit(kClearTime) == Sent::yes;
}

Display::Sent Display::transmit(std::chrono::microseconds settle) {
    const std::vector<std::uint8_t> bytes = writer_.take();
    goneLine_.clear();
    payOwedWait();
    // An MCP23008's pointer stays on OLAT: each transaction names it, then every
    // byte after it is the port.
    const std::optional<std::uint8_t> lead = board_.expander == wire::Expander::mcp23008
                                                 ? std::optional(wire::mcp23008::kOlat)
                                                 : std::nullopt;
    if (BusResult result = bus_->send(address_, bytes, lead); !result) {
        bus_.reset();
        if (result.status == BusStatus::gone) {
            goneLine_ = result.line;  // said only if reaching it anew fails too
            return Sent::busGone;
        }
        log_.report(result.line);
        return Sent::no;
    }
    log_.clear();
    readyAt_ = std::chrono::steady_clock::now() + settle;
    return Sent::yes;
}

void Display::payOwedWait() {
    const auto now = std::chrono::steady_clock::now();
    if (now < readyAt_) {
        std::this_thread::sleep_until(readyAt_);
        waited_ += std::chrono::steady_clock::now() - now;
    }
}

}  // namespace morvane
