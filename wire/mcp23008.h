// The MCP23008 port expander's registers (datasheet DS21919), as far as a
// backpack uses them. The first byte of a write sets the register pointer; the
// bytes after it go to that register, and to the next ones while IOCON.SEQOP
// is clear (the power-on state).
#pragma once

#include <cstdint>

namespace wire::mcp23008 {

inline constexpr std::uint8_t kIodir = 0x00;  // 1: the pin is an input
inline constexpr std::uint8_t kIpol = 0x01;
inline constexpr std::uint8_t kGpinten = 0x02;
inline constexpr std::uint8_t kDefval = 0x03;
inline constexpr std::uint8_t kIntcon = 0x04;
inline constexpr std::uint8_t kIocon = 0x05;
inline constexpr std::uint8_t kGppu = 0x06;
inline constexpr std::uint8_t kIntf = 0x07;
inline constexpr std::uint8_t kIntcap = 0x08;
inline constexpr std::uint8_t kGpio = 0x09;  // reads the pins; a write goes to OLAT
inline constexpr std::uint8_t kOlat = 0x0A;
inline constexpr std::uint8_t kRegisterCount = 11;

// Power-on: every pin an input; every other register 0.
inline constexpr std::uint8_t kIodirAtPowerOn = 0xFF;

inline constexpr std::uint8_t kSeqop = 0x20;  // IOCON: the pointer stays where it is set
// IOCON's bits 7, 6 and 0 are not implemented, and read 0.
inline constexpr std::uint8_t kIoconImplemented = 0x3E;

}  // namespace wire::mcp23008
