// The RGB backlight chip of the boards whose controller speaks I2C itself: an
// NXP PCA9633 (or the PCA9632, the same registers) at 0x62 on Grove's boards,
// at 0x60 on Waveshare's and DFRobot's. It is looked for only once its display
// is found, and told by reading its registers; its All-Call (0x70) and software
// reset (0x03) addresses reach every PCA96xx on the bus and are never written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "morvane/buses/bus.h"

namespace morvane {

inline constexpr std::array<std::uint8_t, 2> kBacklightChipAddresses{0x62, 0x60};
inline constexpr std::size_t kPca9633Registers = 13;  // MODE1 to ALLCALLADR

// Whether registers, read from MODE1 on with auto-increment, are a PCA9633's:
// MODE1 echoes the auto-increment just written, MODE2's reserved bits read 0,
// and so does bit 0 of its four address registers.
bool isPca9633(std::span<const std::uint8_t, kPca9633Registers> registers);

struct FoundChip {
    BusResult result;  // a bus that failed on the way
    std::optional<std::uint8_t> address;
};

// Reads at each of the boards' addresses in turn (a control byte that only
// points at MODE1, then the registers); nothing else is written.
FoundChip findBacklightChip(Bus& bus);

// MODE1 awake, PWM0-2 at full, LEDOUT giving LED0-2 their PWM: white.
BusResult lightWhite(Bus& bus, std::uint8_t address);

}  // namespace morvane
