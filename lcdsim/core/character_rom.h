// Character ROM A00, the one on nearly every HD44780 module sold: what each
// character code looks like on the glass, and what it is in Unicode.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lcd {

// Eight rows of five dots, the leftmost dot in bit 4.
using Glyph = std::array<std::uint8_t, 8>;

// Codes 0x00-0x0F show the eight CGRAM characters, each twice.
constexpr bool isCgramCode(std::uint8_t code) {
    return code < 0x10;
}

// The ROM's dots for a code; blank for CGRAM codes and codes the ROM leaves empty.
const Glyph& romGlyph(std::uint8_t code);

// The character the ROM shows, in UTF-8: "¥" at 0x5C, katakana at 0xA1-0xDF,
// "α" at 0xE0; a space where the ROM is blank; kCgramMarker for CGRAM codes.
std::string_view romCharacter(std::uint8_t code);

inline constexpr std::string_view kCgramMarker = "▒";

}  // namespace lcd
