// The instruction tables as the US2066 datasheet gives them; the fundamental
// set is the HD44780's, modelled in controller.cpp.
#include "lcdsim/model/us2066.h"

namespace lcd {

namespace {

constexpr std::uint8_t kFunctionSetMask = 0xE0;
constexpr std::uint8_t kFunctionSet = 0x20;
constexpr std::uint8_t kExtendedRegister = 0x02;  // function set: RE

// With RE set.
constexpr std::uint8_t kExtendedFunctionSetMask = 0xF8;
constexpr std::uint8_t kExtendedFunctionSet = 0x08;
constexpr std::uint8_t kFourLines = 0x01;  // extended function set: NW
constexpr std::uint8_t kFunctionSelectionA = 0x71;
constexpr std::uint8_t kFunctionSelectionB = 0x72;
constexpr std::uint8_t kOledSetOn = 0x79;   // OLED characterization, SD set
constexpr std::uint8_t kOledSetOff = 0x78;  // SD clear
constexpr std::uint8_t kClearDisplay = 0x01;
constexpr std::uint8_t kReturnHome = 0x02;

// With SD set: the instructions that take one more instruction byte.
constexpr std::uint8_t kSetContrast = 0x81;
constexpr std::uint8_t kTwoByteOledInstructions[] = {kSetContrast, 0xD5, 0xD9, 0xDA, 0xDB, 0xDC};

}  // namespace

void Us2066::reset() {
    extended_ = oled_ = false;
    awaited_.reset();
    contrast_ = 0x7F;
}

void Us2066::execute(bool rs, std::uint8_t value) {
    if (awaited_) {
        const Argument argument = *awaited_;
        awaited_.reset();
        if (argument.asData == rs) {
            if (argument.instruction == kSetContrast) {
                contrast_ = value;
            }
            return;
        }
    }
    if (rs) {
        hd44780(true, value);
    } else if (oled_) {
        oledInstruction(value);
    } else if ((value & kFunctionSetMask) == kFunctionSet) {
        extended_ = value & kExtendedRegister;
        hd44780(false, value);  // N holds in both; the rest is not the HD44780's
    } else if (extended_) {
        extendedInstruction(value);
    } else {
        hd44780(false, value);
    }
}

void Us2066::extendedInstruction(std::uint8_t value) {
    if ((value & kExtendedFunctionSetMask) == kExtendedFunctionSet) {
        controller_.setFourLines(value & kFourLines);
    } else if (value == kFunctionSelectionA || value == kFunctionSelectionB) {
        awaited_ = Argument{value, true};
    } else if (value == kOledSetOn) {
        oled_ = true;
    } else if (value == kClearDisplay || value == kReturnHome) {
        hd44780(false, value);  // the same in both sets
    }
    // The rest (segment and common direction, double height, scroll, SEGRAM)
    // changes nothing the model shows.
}

void Us2066::oledInstruction(std::uint8_t value) {
    if (value == kOledSetOff) {
        oled_ = false;
        return;
    }
    for (const std::uint8_t twoByte : kTwoByteOledInstructions) {
        if (value == twoByte) {
            awaited_ = Argument{value, false};
        }
    }
}

}  // namespace lcd
