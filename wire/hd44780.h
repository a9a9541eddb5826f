// The HD44780 instruction set, as far as this driver uses it, and the waits it needs.
#pragma once

#include <chrono>
#include <cstdint>

namespace wire::hd44780 {

using namespace std::chrono_literals;

// Instructions (D7..D0) and their flags.
inline constexpr std::uint8_t kClearDisplay = 0x01;  // blanks DDRAM, address 0, increment
inline constexpr std::uint8_t kReturnHome = 0x02;    // address 0; runs as long as clear
inline constexpr std::uint8_t kEntryModeSet = 0x04;
inline constexpr std::uint8_t kEntryIncrement = 0x02;  // address counter counts up
inline constexpr std::uint8_t kDisplayControl = 0x08;
inline constexpr std::uint8_t kDisplayOn = 0x04;
inline constexpr std::uint8_t kCursorOn = 0x02;  // underline at the address counter
inline constexpr std::uint8_t kFunctionSet = 0x20;
inline constexpr std::uint8_t kEightBitInterface = 0x10;
inline constexpr std::uint8_t kTwoLines = 0x08;     // 5x8 dots: font bit left clear
inline constexpr std::uint8_t kCursorShift = 0x10;  // moves the counter, not the text
inline constexpr std::uint8_t kShiftRight = 0x04;   // the counter up by one
inline constexpr std::uint8_t kSetDdramAddress = 0x80;
inline constexpr std::uint8_t kDdramAddressMask = 0x7F;
// The first line's last address in two-line mode; in one-line mode (the
// power-on reset's) the line runs on to 0x4F.
inline constexpr std::uint8_t kFirstLineEnd = 0x27;

// Reading with RS low gives the busy flag and the address counter.
inline constexpr std::uint8_t kBusyFlag = 0x80;
inline constexpr std::uint8_t kAddressCounterMask = 0x7F;

// The function set that wakes the interface whatever state it is in: on a
// 4-bit interface its high nibble is sent alone.
inline constexpr std::uint8_t kWakeUp = kFunctionSet | kEightBitInterface;
inline constexpr std::uint8_t kWakeNibble = kWakeUp >> 4;
// The function set that switches a woken interface to 4 bits, its high nibble alone.
inline constexpr std::uint8_t kFourBitSwitch = kFunctionSet;
inline constexpr std::uint8_t kFourBitNibble = kFourBitSwitch >> 4;

// Waits the datasheet asks for in the initialisation by instruction.
inline constexpr auto kAfterFirstWake = 4100us;
inline constexpr auto kAfterSecondWake = 100us;
// Clear display runs this long; every other instruction takes 37 us, less than
// one byte's transfer even at 400 kHz, so needs no wait of its own.
inline constexpr auto kClearTime = 1520us;
inline constexpr auto kReturnHomeTime = 1520us;

}  // namespace wire::hd44780
