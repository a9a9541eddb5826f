// Registers as the PCA9633 datasheet gives them.
#include "morvane/kinds/backlight_chip.h"

#include <vector>

namespace morvane {

namespace {

constexpr std::uint8_t kMode1 = 0x00;
constexpr std::uint8_t kPwm0 = 0x02;
constexpr std::uint8_t kLedOut = 0x08;
constexpr std::uint8_t kFirstAddressRegister = 0x09;  // SUBADR1-3, ALLCALLADR
constexpr std::uint8_t kAutoIncrementAll = 0x80;      // control register: AI2
constexpr std::uint8_t kAutoIncrementBits = 0xE0;     // MODE1's read-only echo of AI
constexpr std::uint8_t kMode2Reserved = 0xC0;
constexpr std::uint8_t kAwakeAllCallKept = 0x01;  // SLEEP clear, ALLCALL as at power-on
constexpr std::uint8_t kFull = 0xFF;
constexpr std::uint8_t kLedsOnTheirPwm = 0x2A;  // LED0-2 10, LED3 off

// The registers from MODE1 on: at once where the bus reads many bytes, else a
// byte at a time, the chip's pointer moving on after each.
BusResult readRegisters(Bus& bus, std::uint8_t address, std::span<std::uint8_t> into) {
    const std::uint8_t pointer[] = {static_cast<std::uint8_t>(kAutoIncrementAll | kMode1)};
    if (BusResult written = bus.write(address, pointer); !written) {
        return written;
    }
    if (bus.readsMany()) {
        return bus.read(address, into);
    }
    for (std::size_t i = 0; i < into.size(); ++i) {
        if (BusResult read = bus.read(address, into.subspan(i, 1)); !read) {
            return read;
        }
    }
    return {};
}

}  // namespace

bool isPca9633(std::span<const std::uint8_t, kPca9633Registers> registers) {
    if ((registers[kMode1] & kAutoIncrementBits) != kAutoIncrementAll ||
        (registers[kMode1 + 1] & kMode2Reserved) != 0) {
        return false;
    }
    for (std::size_t i = kFirstAddressRegister; i < kPca9633Registers; ++i) {
        if (registers[i] & 0x01) {
            return false;
        }
    }
    return true;
}

FoundChip findBacklightChip(Bus& bus) {
    for (const std::uint8_t address : kBacklightChipAddresses) {
        std::array<std::uint8_t, kPca9633Registers> registers{};
        const BusResult read = readRegisters(bus, address, registers);
        if (read.status == BusStatus::noAnswer) {
            continue;
        }
        if (!read) {
            return {read, {}};
        }
        if (isPca9633(registers)) {
            return {{}, address};
        }
    }
    return {};
}

BusResult lightWhite(Bus& bus, std::uint8_t address) {
    const std::uint8_t writes[][2] = {{kMode1, kAwakeAllCallKept},
                                      {kPwm0, kFull},
                                      {kPwm0 + 1, kFull},
                                      {kPwm0 + 2, kFull},
                                      {kLedOut, kLedsOnTheirPwm}};
    for (const auto& write : writes) {
        if (BusResult written = bus.write(address, write); !written) {
            return written;
        }
    }
    return {};
}

}  // namespace morvane
