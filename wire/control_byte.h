// The control byte that starts each write to a controller with its own I2C
// interface (ST7032i, AiP31068, US2066, SSD1311, and the graphic SSD1306 and
// SH1106 too): bit 7 Co, another control byte after the next byte; bit 6 RS
// (D/C#), data rather than instructions. Bits 5-0 are zero.
#pragma once

#include <cstdint>

namespace wire::control_byte {

inline constexpr std::uint8_t kContinuation = 0x80;  // Co
inline constexpr std::uint8_t kData = 0x40;          // RS, D/C#

inline constexpr std::uint8_t kCommandStream = 0x00;  // every byte after it an instruction
inline constexpr std::uint8_t kOneCommand = kContinuation;
inline constexpr std::uint8_t kDataStream = kData;

}  // namespace wire::control_byte
