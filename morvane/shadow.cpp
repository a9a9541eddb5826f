#include "morvane/shadow.h"

#include "wire/hd44780.h"

namespace morvane {

namespace {

using namespace wire::hd44780;

// The two lines of display RAM in two-line mode.
constexpr std::uint8_t kLineStarts[] = {0x00, 0x40};
constexpr std::uint8_t kLineLength = 40;

bool inRam(std::uint8_t address) {
    const std::uint8_t offset = address & 0x3F;
    return offset < kLineLength;
}

}  // namespace

void Shadow::initialise() {
    clear();
    cursorOn_ = false;
}

void Shadow::clear() {
    ddram_ = blankRam();
    counter_ = 0;
}

void Shadow::moveTo(std::uint8_t address) {
    counter_ = address & kDdramAddressMask;
}

void Shadow::write(std::uint8_t character) {
    if (inRam(counter_)) {
        ddram_[counter_] = character;
    }
    counter_ = counter_ == 0x27   ? 0x40
               : counter_ == 0x67 ? 0x00
                                  : static_cast<std::uint8_t>((counter_ + 1) & kDdramAddressMask);
}

std::optional<std::uint8_t> Shadow::at(std::uint8_t address) const {
    address &= kDdramAddressMask;
    if (!inRam(address)) {
        return std::nullopt;
    }
    return ddram_[address];
}

bool Shadow::initial() const {
    return counter_ == 0 && !cursorOn_ && ddram_ == blankRam();
}

void Shadow::restore(PortWriter& writer) const {
    restore([&](std::uint8_t value) { writer.instruction(value); },
            [&](std::uint8_t value) { writer.data(value); });
}

void Shadow::restore(const std::function<void(std::uint8_t)>& instruction,
                     const std::function<void(std::uint8_t)>& data) const {
    for (const std::uint8_t start : kLineStarts) {
        // An initialised line is blank: only up to its last character is written.
        int end = kLineLength;
        while (end > 0 && ddram_[start + end - 1] == ' ') {
            --end;
        }
        if (end == 0) {
            continue;
        }
        instruction(kSetDdramAddress | start);
        for (int i = 0; i < end; ++i) {
            data(ddram_[start + i]);
        }
    }
    instruction(kEntryModeSet | kEntryIncrement);
    instruction(kDisplayControl | kDisplayOn | (cursorOn_ ? kCursorOn : 0));
    instruction(kSetDdramAddress | counter_);
}

}  // namespace morvane
