#include "morvane/kinds/hd44780_controller.h"

#include <memory>

#include "morvane/display/shadow.h"
#include "wire/hd44780.h"

namespace morvane {

using namespace wire::hd44780;

namespace {

// In two-line mode: 0x00-0x27 and 0x40-0x67.
constexpr Controller::Lines kLines{{0x00, 0x40}, 40, kDdramAddressMask};

// A counter read in 8-bit mode gives its high nibble twice; so does a counter
// with both nibbles alike read in step.
bool halvesAlike(std::uint8_t status) {
    return status >> 4 == (status & 0x0F);
}

}  // namespace

const Controller::Lines& Hd44780Controller::lines() const {
    return kLines;
}

// Initialisation by instruction: three wake-ups reach the 8-bit interface from
// any state, then (on a board wired for 4 bits) 4-bit mode, two lines of 5x8
// dots, display on, incrementing. Clear comes last, so that its wait is owed to
// the next operation, not paid here. A controller that has just read back is
// idle in step with its interface: its first wake-up starts no half-done
// instruction, and needs no more than the second's wait.
BusResult Hd44780Controller::initialise(Link& link, bool afterRead, const Settings&,
                                        const Transmit& transmit) const {
    link.wakeUp(kWakeUp);
    if (BusResult sent = transmit(afterRead ? kAfterSecondWake : kAfterFirstWake); !sent) {
        return sent;
    }
    link.wakeUp(kWakeUp);
    if (BusResult sent = transmit(kAfterSecondWake); !sent) {
        return sent;
    }
    link.wakeUp(kWakeUp);
    const bool eightBit = link.interfaceWidth() == 8;
    if (!eightBit) {
        link.wakeUp(kFourBitSwitch);
    }
    link.instruction(kFunctionSet | kTwoLines | (eightBit ? kEightBitInterface : 0));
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

// With reads as the HD44780U datasheet allows them: the busy flag and address
// counter (always valid), then an address set and a data read (the data
// register is loaded from RAM only by an address set, a cursor shift or a
// read: right after a write it holds the byte written). Where the answer could
// be the controller out of step, the counter is read again: a 4-bit interface
// in step moves it on by one for the data read. A controller after a power cut
// (8-bit interface: every E pulse a whole read, both halves of a byte alike)
// or with a nibble lost (the halves of each byte swapped) cannot give that,
// whatever text it shows. Then the counter's step after 0x27 tells one-line
// mode, as a power cut leaves it through any interface (controller.h). The
// counter is put back where it was found.
ControllerCheck Hd44780Controller::check(ControllerReader& reader, const Shadow& shadow) const {
    std::uint8_t status = 0;
    if (BusResult read = reader.read(false, status); !read) {
        return {read};
    }
    const std::uint8_t counter = status & kAddressCounterMask;
    reader.instruction(kSetDdramAddress | counter);  // loads the data register from RAM there
    std::uint8_t data = 0;
    if (BusResult read = reader.read(true, data); !read) {
        return {read};
    }
    const std::optional<std::uint8_t> expected = shadow.at(counter);
    const bool ours = counter == shadow.counter() && (!expected || data == *expected);
    bool inStep = !(status & kBusyFlag) && !halvesAlike(status);
    if (!ours || !inStep) {
        std::uint8_t after = 0;
        if (BusResult read = reader.read(false, after); !read) {
            return {read};
        }
        inStep = !(status & kBusyFlag) && !(after & kBusyFlag) &&
                 (after & kAddressCounterMask) == shadow.after(counter);
    }
    if (inStep) {
        // The counter's step from the first line's end tells one-line mode:
        // the power-on reset's, never this library's.
        reader.instruction(kSetDdramAddress | kFirstLineEnd);
        reader.instruction(kCursorShift | kShiftRight);
        std::uint8_t stepped = 0;
        if (BusResult read = reader.read(false, stepped); !read) {
            return {read};
        }
        inStep = (stepped & kAddressCounterMask) != kFirstLineEnd + 1;
    }
    if (inStep) {
        reader.instruction(kSetDdramAddress | counter);  // the reads moved it on
    }
    if (BusResult finished = reader.finish(); !finished) {
        return {finished};
    }
    return {{}, !inStep ? Found::lost : ours ? Found::agrees : Found::otherProgram};
}

// Never destroyed, as the other statics the library's thread uses: the exit's
// drain runs after the process's statics are gone.
const Controller& hd44780() {
    static const Controller& controller = *std::make_unique<Hd44780Controller>().release();
    return controller;
}

}  // namespace morvane
