#include "morvane/display.h"

#include <algorithm>
#include <thread>

#include "morvane/backlight_chip.h"
#include "morvane/board_detection.h"
#include "morvane/heal.h"
#include "morvane/messages.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"

namespace morvane {

using namespace wire::hd44780;

Display::Display(Finder finder, Kept kept)
    : finder_(std::move(finder)),
      settings_(std::move(kept.settings)),
      shadow_(kept.shadow),
      device_(std::move(kept.device)),
      adapterName_(std::move(kept.adapterName)) {}

void Display::init(const Settings& settings) {
    if (!settings.problems.empty()) {
        log_.report(messages::settingProblems(settings.problems));
    }
    bus_.reset();
    {
        std::lock_guard lock(keptMutex_);
        settings_.reset();
        shadow_.initialise();
        // An address every device hears (the general call) or one kept for the
        // bus itself is never written to.
        if (settings.addressUsable) {
            settings_ = settings;
        }
    }
    if (settings_) {
        reachBus(true);
    }
}

void Display::clear() {
    perform([&] { instruction(kClearDisplay); }, clearTime());
    keep([](Shadow& s) { s.clear(); });
}

void Display::moveTo(std::uint8_t address) {
    perform([&] { instruction(kSetDdramAddress | (address & kDdramAddressMask)); }, 0us);
    keep([&](Shadow& s) { s.moveTo(address); });
}

// Piece by piece, each as many characters as kPieceBytes holds; what the
// display should show follows each piece, sent or not.
void Display::print(std::string_view text, const Stop& stop) {
    while (!text.empty()) {
        if (stop && stop(text.size())) {
            return;
        }
        std::size_t piece = text.size();  // all of it, where there is no bus
        perform(
            [&] {
                const std::size_t lead =
                    !controller_ && board_.expander == wire::Expander::mcp23008 ? 1 : 0;
                piece = std::min(text.size(), dataFitting(kPieceBytes - lead));
                for (const char c : text.substr(0, piece)) {
                    data(static_cast<std::uint8_t>(c));
                }
            },
            0us);
        keep([&](Shadow& s) {
            for (const char c : text.substr(0, piece)) {
                s.write(static_cast<std::uint8_t>(c));
            }
        });
        text.remove_prefix(piece);
    }
}

void Display::cursor(bool on) {
    perform([&] { instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0)); }, 0us);
    keep([&](Shadow& s) { s.cursor(on); });
}

void Display::keep(const std::function<void(Shadow&)>& change) {
    std::lock_guard lock(keptMutex_);
    change(shadow_);
}

Display::Kept Display::kept() const {
    std::lock_guard lock(keptMutex_);
    return keptWhileLocked();
}

Display::Kept Display::keptWhileLocked() const {
    return {settings_, shadow_, device_, adapterName_};
}

// A display that went away (lcdsim restarted, an adapter plugged in again) is
// found gone only by the operation that tries it. Reaching it anew initialises
// the module and writes back what it should show; the operation then goes to
// the display that is there now, instead of being lost.
bool Display::perform(const std::function<void()>& build, std::chrono::microseconds settle) {
    if (!reachBus()) {
        return false;
    }
    build();
    BusResult sent = transmit(settle);
    if (sent.status == BusStatus::gone) {
        if (!reachBus()) {
            return true;  // it said why
        }
        build();
        sent = transmit(settle);
    }
    if (!sent) {
        log_.report(messages::busFailure(sent.error));
    }
    return true;
}

// A bus reached anew may have a module that was never initialised, or was
// power-cycled while we could not reach it: initialise before anything else,
// then show what the display should.
bool Display::reachBus(bool asked) {
    if (bus_) {
        return true;
    }
    const auto now = Clock::now();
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
    controller_ = search.controller ? &controlByteController(*search.controller) : nullptr;
    backlightChip_ = search.backlightChip;
    if (controller_) {
        said.push_back(
            messages::controllerBoard(*controller_, backlightChip_, *settings_, *bus_, address_));
        log_.report(said);
        return reachedController();
    }
    const Detection detection = detectBoard(*bus_, address_, search.expander, *settings_,
                                            [this](std::chrono::microseconds time) {
                                                readyAt_ = Clock::now() + time;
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
        lost();
        return false;
    }
    readsBack_ = detection.readsBack;
    return reached(detection.readsBack);
}

// A controller with its own I2C interface is neither set up nor read back.
bool Display::reachedController() {
    readsBack_ = false;
    return reached(false);
}

// The bus just reached: its module initialised and shown what it should.
bool Display::reached(bool readBack) {
    {
        std::lock_guard lock(keptMutex_);
        device_ = bus_->device();
        adapterName_ = bus_->name();
    }
    if (const BusResult initialised = initialise(readBack); !initialised) {
        log_.report(messages::busFailure(initialised.error));
        return false;
    }
    if (!shadow_.initial()) {
        restoreShadow();
        if (const BusResult restored = transmit(0us); !restored) {
            log_.report(messages::busFailure(restored.error));
            return false;
        }
    }
    checkAt_ = Clock::now() + kCheckInterval;
    refreshAt_ = Clock::now() + settings_->refresh.value_or(std::chrono::seconds{});
    return true;
}

void Display::restoreShadow() {
    shadow_.restore([this](std::uint8_t value) { instruction(value); },
                    [this](std::uint8_t value) { data(value); });
}

// The writer for the board found; an MCP23008 is made the board's port first.
// A controller with its own I2C interface needs nothing of the kind.
BusResult Display::setUp(const wire::Board& board) {
    if (controller_) {
        return {};
    }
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
    if (controller_) {
        return initialiseController();
    }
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

// The controller's own sequence, an instruction a write with the wait each
// needs; then its backlight chip, lit white. The clear's wait is owed to the
// next operation.
BusResult Display::initialiseController() {
    for (const TimedInstruction& step : controller_->initialisation(*settings_)) {
        controlBytes_.instruction(step.instruction);
        if (BusResult sent = transmit(step.wait); !sent) {
            return sent;
        }
    }
    if (backlightChip_) {
        if (BusResult lit = lightWhite(*bus_, *backlightChip_); !lit) {
            lost();
            return lit;
        }
    }
    return {};
}

void Display::instruction(std::uint8_t value) {
    if (!controller_) {
        writer_.instruction(value);
        return;
    }
    if (value & kSetDdramAddress) {
        value = kSetDdramAddress | controller_->address(value & kDdramAddressMask);
    }
    controlBytes_.instruction(value);
}

void Display::data(std::uint8_t value) {
    controller_ ? controlBytes_.data(value) : writer_.data(value);
}

std::size_t Display::dataFitting(std::size_t budget) const {
    return controller_ ? controlBytes_.dataFitting(budget) : writer_.dataFitting(budget);
}

std::vector<std::uint8_t> Display::take() {
    return controller_ ? controlBytes_.take() : writer_.take();
}

std::chrono::microseconds Display::clearTime() const {
    return controller_ ? controller_->clearTime : kClearTime;
}

BusResult Display::transmit(std::chrono::microseconds settle) {
    const std::vector<std::uint8_t> bytes = take();
    payOwedWait();
    // An MCP23008's pointer stays on OLAT: each transaction names it, then every
    // byte after it is the port.
    const std::optional<std::uint8_t> lead =
        !controller_ && board_.expander == wire::Expander::mcp23008
            ? std::optional(wire::mcp23008::kOlat)
            : std::nullopt;
    BusResult result = bus_->send(address_, bytes, lead);
    if (const std::optional<std::size_t> limit = bus_->takeLearnedLimit()) {
        log_.report(messages::lengthLimit(*bus_, *limit));
    }
    if (!result) {
        lost();
        return result;
    }
    log_.clear();
    readyAt_ = Clock::now() + settle;
    return result;
}

void Display::lost() {
    bus_.reset();
    lostAt_ = Clock::now();
}

void Display::payOwedWait() {
    const auto now = Clock::now();
    if (now < readyAt_) {
        std::this_thread::sleep_until(readyAt_);
        waited_ += Clock::now() - now;
    }
}

// A display that could not be reached is looked for again as often as an
// operation would look; one that reads back is checked, at most once every
// kCheckInterval; with MORVANE_REFRESH, everything is written again that often.
std::optional<Display::Clock::time_point> Display::idleWorkAt() const {
    if (!settings_) {
        return std::nullopt;
    }
    if (!bus_) {
        const auto since = std::max(searchFailedAt_.value_or(Clock::time_point{}),
                                    lostAt_.value_or(Clock::time_point{}));
        return since + kSearchInterval;
    }
    std::optional<Clock::time_point> at;
    if (settings_->refresh) {
        at = refreshAt_;
    }
    if (readsBack_) {
        at = std::min(at.value_or(checkAt_), checkAt_);
    }
    return at;
}

void Display::idle() {
    const std::optional<Clock::time_point> due = idleWorkAt();
    if (!due || Clock::now() < *due) {
        return;
    }
    if (!bus_) {
        reachBus(true);
    } else if (settings_->refresh && Clock::now() >= refreshAt_) {
        showAgain();
    } else if (readsBack_) {
        check();
    }
}

void Display::check() {
    payOwedWait();
    const Checked checked = checkController(*bus_, address_, board_.wiring, shadow_);
    writer_ = PortWriter(board_.wiring);  // the check left RS where it read last
    if (const std::optional<std::size_t> limit = bus_->takeLearnedLimit()) {
        log_.report(messages::lengthLimit(*bus_, *limit));
    }
    checkAt_ = Clock::now() + kCheckInterval;
    if (!checked.result) {
        lost();
        // A display gone (lcdsim restarted) is reached anew, as an operation
        // would, and shown again there; reaching it says why it could not.
        if (checked.result.status == BusStatus::gone) {
            reachBus();
        } else {
            log_.report(messages::busFailure(checked.result.error));
        }
        return;
    }
    if (checked.agrees || !showAgain()) {
        return;
    }
    const auto now = Clock::now();
    if (!healSaidAt_ || now - *healSaidAt_ >= kHealSaidInterval) {
        healSaidAt_ = now;
        log_.report(messages::shownAgain(*bus_, address_));
    }
}

// After a power cut or a lost nibble the controller's state is unknown: the
// initialisation waits as after power-on. An expander that lost power too (an
// MCP23008's pins are inputs again) is made the board's port first.
bool Display::showAgain() {
    BusResult sent = setUp(board_);
    if (sent) {
        sent = initialise(false);
    }
    if (sent) {
        restoreShadow();
        sent = transmit(0us);
    }
    if (!sent) {
        lost();
        log_.report(messages::busFailure(sent.error));
        return false;
    }
    checkAt_ = Clock::now() + kCheckInterval;
    refreshAt_ = Clock::now() + settings_->refresh.value_or(std::chrono::seconds{});
    return true;
}

}  // namespace morvane
