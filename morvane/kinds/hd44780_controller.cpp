#include "morvane/kinds/hd44780_controller.h"

#include <memory>

#include "morvane/display/shadow.h"
#include "wire/hd44780.h"

namespace morvane {

using namespace wire::hd44780;

namespace {

// In two-line mode: 0x00-0x27 and 0x40-0x67.
constexpr Controller::Lines kLines{{0x00, 0x40}, 40, kDdramAddressMask};

}  // namespace

const Controller::Lines& Hd44780Controller::lines() const {
    return kLines;
}

// Initialisation by instruction: three wake-ups reach the 8-bit interface from
// any state, then 4-bit mode, two lines of 5x8 dots, display on, incrementing.
// Clear comes last, so that its wait is owed to the next operation, not paid here.
// A controller that has just read back is idle in step with 4-bit mode: its first
// wake-up is only a high nibble, and needs no more than the second's wait.
BusResult Hd44780Controller::initialise(Link& link, bool afterRead,
                                        const Transmit& transmit) const {
    link.wakeNibble(kWakeNibble);
    if (BusResult sent = transmit(afterRead ? kAfterSecondWake : kAfterFirstWake); !sent) {
        return sent;
    }
    link.wakeNibble(kWakeNibble);
    if (BusResult sent = transmit(kAfterSecondWake); !sent) {
        return sent;
    }
    link.wakeNibble(kWakeNibble);
    link.wakeNibble(kFourBitNibble);
    link.instruction(kFunctionSet | kTwoLines);
    link.instruction(kDisplayControl | kDisplayOn);
    link.instruction(kEntryModeSet | kEntryIncrement);
    return transmit(clear(link));
}

std::chrono::microseconds Hd44780Controller::clear(Link& link) const {
    link.instruction(kClearDisplay);
    return kClearTime;
}

std::chrono::microseconds Hd44780Controller::longestWait() const {
    return kClearTime;
}

void Hd44780Controller::moveTo(Link& link, std::uint8_t address) const {
    link.instruction(kSetDdramAddress | (address & kDdramAddressMask));
}

void Hd44780Controller::cursor(Link& link, bool on) const {
    link.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0));
}

void Hd44780Controller::entryMode(Link& link) const {
    link.instruction(kEntryModeSet | kEntryIncrement);
}

// Its busy flag and address counter, then the display RAM's byte under the
// counter. The data read moves the counter on; the check puts it back, so the
// controller is left as it was.
ControllerCheck Hd44780Controller::check(ControllerReader& reader, const Shadow& shadow) const {
    std::uint8_t status = 0;
    if (BusResult read = reader.read(false, status); !read) {
        return {read};
    }
    const std::uint8_t counter = status & kAddressCounterMask;
    bool agrees = !(status & kBusyFlag) && counter == shadow.counter();
    if (const std::optional<std::uint8_t> expected = shadow.at(counter); agrees && expected) {
        std::uint8_t data = 0;
        if (BusResult read = reader.read(true, data); !read) {
            return {read};
        }
        agrees = data == *expected;
        reader.instruction(kSetDdramAddress | counter);  // the read moved it on
    }
    if (BusResult finished = reader.finish(); !finished) {
        return {finished};
    }
    return {{}, agrees};
}

// Never destroyed, as the other statics the library's thread uses: the exit's
// drain runs after the process's statics are gone.
const Controller& hd44780() {
    static const Controller& controller = *std::make_unique<Hd44780Controller>().release();
    return controller;
}

}  // namespace morvane
