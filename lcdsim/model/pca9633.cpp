// Registers, reset values and auto-increment as the PCA9633 datasheet gives them.
#include "lcdsim/model/pca9633.h"

#include <algorithm>

namespace lcd {

namespace {

constexpr std::uint8_t kMode1 = 0x00;
constexpr std::uint8_t kPwm0 = 0x02;
constexpr std::uint8_t kGroupPwm = 0x06;
constexpr std::uint8_t kGroupFrequency = 0x07;
constexpr std::uint8_t kLedOut = 0x08;
constexpr std::uint8_t kSubaddress1 = 0x09;
constexpr std::uint8_t kAllCallAddress = 0x0C;
constexpr std::uint8_t kLastRegister = kAllCallAddress;

constexpr std::array<std::uint8_t, 13> kResetValues{0x11, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF,
                                                    0x00, 0x00, 0xE2, 0xE4, 0xE8, 0xE0};

// MODE1.
constexpr std::uint8_t kAutoIncrementBits = 0xE0;  // read-only: the control register's
constexpr std::uint8_t kSleep = 0x10;
constexpr std::uint8_t kSub1 = 0x08;  // then SUB2 0x04, SUB3 0x02
constexpr std::uint8_t kAllCall = 0x01;

// The software reset's two bytes.
constexpr std::uint8_t kResetFirst = 0xA5;
constexpr std::uint8_t kResetSecond = 0x5A;

// LEDOUT's two bits for each LED.
constexpr std::uint8_t kLedOff = 0;
constexpr std::uint8_t kLedFullyOn = 1;
constexpr std::uint8_t kLedPwm = 2;

// Auto-increment: which registers the pointer runs through, first to last.
struct Range {
    std::uint8_t first, last;
};
Range incrementRange(std::uint8_t autoIncrement) {
    switch (autoIncrement) {
        case 0b101:
            return {kPwm0, kPwm0 + 3};  // the four brightness registers
        case 0b110:
            return {kGroupPwm, kGroupFrequency};
        case 0b111:
            return {kPwm0, kGroupFrequency};
        default:
            return {kMode1, kLastRegister};  // 0b100: every register
    }
}

constexpr std::uint8_t address7(std::uint8_t registerValue) {
    return registerValue >> 1;
}

}  // namespace

void Pca9633::powerOn() {
    registers_ = kResetValues;
    pointer_ = 0;
    autoIncrement_ = 0;
}

bool Pca9633::answersAllCall(std::uint8_t address) const {
    return (registers_[kMode1] & kAllCall) && address == address7(registers_[kAllCallAddress]);
}

bool Pca9633::answersSubaddress(std::uint8_t address) const {
    for (int i = 0; i < 3; ++i) {
        if ((registers_[kMode1] & (kSub1 >> i)) &&
            address == address7(registers_[static_cast<std::size_t>(kSubaddress1 + i)])) {
            return true;
        }
    }
    return false;
}

bool Pca9633::answers(std::uint8_t address, bool read) const {
    if (address == kSoftwareResetAddress) {
        return !read;
    }
    return address == address_ || answersAllCall(address) || answersSubaddress(address);
}

void Pca9633::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (address == kSoftwareResetAddress) {
        if (bytes.size() == 2 && bytes[0] == kResetFirst && bytes[1] == kResetSecond) {
            powerOn();
        }
        return;
    }
    if (bytes.empty()) {
        return;
    }
    pointer_ = bytes[0] & 0x0F;
    autoIncrement_ = bytes[0] >> 5;
    for (const std::uint8_t value : bytes.subspan(1)) {
        setRegister(pointer_, value);
        advance();
    }
}

std::uint8_t Pca9633::read(std::uint8_t) {
    const std::uint8_t value = registerValue(pointer_);
    advance();
    return value;
}

std::uint8_t Pca9633::registerValue(std::uint8_t index) const {
    if (index > kLastRegister) {
        return 0;  // reserved
    }
    if (index == kMode1) {
        return static_cast<std::uint8_t>((registers_[kMode1] & ~kAutoIncrementBits) | autoIncrement_
                                                                                          << 5);
    }
    return registers_[index];
}

void Pca9633::setRegister(std::uint8_t index, std::uint8_t value) {
    if (index > kLastRegister) {
        return;
    }
    if (index == kMode1) {
        value &= static_cast<std::uint8_t>(~kAutoIncrementBits);
    } else if (index >= kSubaddress1) {
        value &= 0xFE;  // an address's bit 0 reads 0
    }
    registers_[index] = value;
}

void Pca9633::advance() {
    if (!(autoIncrement_ & 0b100)) {
        return;
    }
    const Range range = incrementRange(autoIncrement_);
    pointer_ = pointer_ < range.first || pointer_ >= range.last
                   ? range.first
                   : static_cast<std::uint8_t>(pointer_ + 1);
}

std::uint8_t Pca9633::level(int led) const {
    const auto state = static_cast<std::uint8_t>(registers_[kLedOut] >> (2 * led) & 0x03);
    if (state == kLedOff) {
        return 0;
    }
    if (state == kLedFullyOn) {
        return 0xFF;
    }
    // The PWM needs the oscillator, which sleeps until MODE1 wakes it.
    if (registers_[kMode1] & kSleep) {
        return 0;
    }
    const std::uint8_t pwm = registers_[static_cast<std::size_t>(kPwm0 + led)];
    if (state == kLedPwm) {
        return pwm;
    }
    return static_cast<std::uint8_t>(pwm * registers_[kGroupPwm] / 0xFF);
}

Rgb Pca9633::colour() const {
    return {level(2), level(1), level(0)};
}

std::string Pca9633::notedWrite(std::uint8_t address) const {
    if (address == kSoftwareResetAddress) {
        return "the software reset address, which every PCA96xx on the bus answers";
    }
    if (address == address_) {
        return {};
    }
    return answersAllCall(address) ? "the PCA9633's All-Call address" : "a PCA9633 sub-address";
}

}  // namespace lcd
