// The instruction table as the ST7032 datasheet gives it; the common
// instructions are the HD44780's, modelled in controller.cpp.
#include "lcdsim/model/st7032.h"

namespace lcd {

namespace {

constexpr std::uint8_t kFunctionSetMask = 0xE0;
constexpr std::uint8_t kFunctionSet = 0x20;
constexpr std::uint8_t kInstructionSetExtended = 0x01;  // function set: IS
constexpr std::uint8_t kSetDdramAddress = 0x80;
constexpr std::uint8_t kSetCgramAddressMask = 0xC0;
constexpr std::uint8_t kSetCgramAddress = 0x40;  // with IS clear

// With IS set, told by the high nibble.
constexpr std::uint8_t kBiasAndOscillator = 0x10;
constexpr std::uint8_t kSetIconAddress = 0x40;
constexpr std::uint8_t kPowerIconContrast = 0x50;
constexpr std::uint8_t kFollowerControl = 0x60;
constexpr std::uint8_t kContrastLow = 0x70;
constexpr std::uint8_t kIconOn = 0x08;        // power/icon/contrast: Ion
constexpr std::uint8_t kBoosterOn = 0x04;     // power/icon/contrast: Bon
constexpr std::uint8_t kContrastHigh = 0x03;  // power/icon/contrast: C5C4
constexpr std::uint8_t kFollowerOn = 0x08;    // follower control: Fon

}  // namespace

void St7032::reset() {
    extended_ = false;
    iconAddress_ = false;
    boosterOn_ = followerOn_ = iconsOn_ = false;
    contrast_ = 0;
}

void St7032::execute(bool rs, std::uint8_t value) {
    if (rs) {
        if (!iconAddress_) {
            hd44780(true, value);
        }
        return;
    }
    if ((value & kFunctionSetMask) == kFunctionSet) {
        extended_ = value & kInstructionSetExtended;
    }
    if (value & kSetDdramAddress ||
        (!extended_ && (value & kSetCgramAddressMask) == kSetCgramAddress)) {
        iconAddress_ = false;
    }
    if (extended_ && extendedInstruction(value)) {
        return;
    }
    hd44780(false, value);
}

bool St7032::extendedInstruction(std::uint8_t value) {
    if (value & kSetDdramAddress) {
        return false;
    }
    switch (value & 0xF0) {
        case kBiasAndOscillator:
            return true;  // the frame rate and bias: nothing the glass shows here
        case kSetIconAddress:
            iconAddress_ = true;
            return true;
        case kPowerIconContrast:
            iconsOn_ = value & kIconOn;
            boosterOn_ = value & kBoosterOn;
            contrast_ =
                static_cast<std::uint8_t>((contrast_ & 0x0F) | (value & kContrastHigh) << 4);
            return true;
        case kFollowerControl:
            followerOn_ = value & kFollowerOn;
            return true;
        case kContrastLow:
            contrast_ = static_cast<std::uint8_t>((contrast_ & 0x30) | (value & 0x0F));
            return true;
        default:
            return false;
    }
}

}  // namespace lcd
