#include "morvane/display/shadow.h"

#include <algorithm>

namespace morvane {

bool Shadow::inRam(std::uint8_t address) const {
    const Controller::Lines& lines = controller_->lines();
    return std::any_of(lines.starts.begin(), lines.starts.end(), [&](std::uint8_t start) {
        return address >= start && address < start + lines.length;
    });
}

void Shadow::initialise() {
    clear();
    cursorOn_ = false;
    forget();
}

void Shadow::clear() {
    ddram_ = blankRam();
    counter_ = 0;
    shown();
}

void Shadow::moveTo(std::uint8_t address) {
    counter_ = address & controller_->lines().addressMask;
}

void Shadow::write(std::uint8_t character) {
    if (inRam(counter_)) {
        ddram_[counter_] = character;
        known_[counter_] = true;
    }
    counter_ = after(counter_);
}

std::uint8_t Shadow::after(std::uint8_t address) const {
    const Controller::Lines& lines = controller_->lines();
    for (std::size_t line = 0; line < lines.starts.size(); ++line) {
        if (address == lines.starts[line] + lines.length - 1) {
            return lines.starts[(line + 1) % lines.starts.size()];
        }
    }
    return static_cast<std::uint8_t>((address + 1) & lines.addressMask);
}

std::optional<std::uint8_t> Shadow::at(std::uint8_t address) const {
    address &= controller_->lines().addressMask;
    if (!inRam(address)) {
        return std::nullopt;
    }
    return ddram_[address];
}

bool Shadow::known(std::uint8_t address) const {
    address &= controller_->lines().addressMask;
    return inRam(address) && known_[address];
}

bool Shadow::initial() const {
    return counter_ == 0 && !cursorOn_ && ddram_ == blankRam();
}

void Shadow::restore(Link& link, const Controller& controller) const {
    const Controller::Lines& lines = controller_->lines();
    for (const std::uint8_t start : lines.starts) {
        // An initialised line is blank: only up to its last character is written.
        int end = lines.length;
        while (end > 0 && ddram_[start + end - 1] == ' ') {
            --end;
        }
        if (end == 0) {
            continue;
        }
        controller.moveTo(link, start);
        for (int i = 0; i < end; ++i) {
            link.data(ddram_[start + i]);
        }
    }
    controller.entryMode(link);
    controller.cursor(link, cursorOn_);
    controller.moveTo(link, counter_);
}

}  // namespace morvane
