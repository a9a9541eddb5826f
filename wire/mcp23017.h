// The MCP23017 port expander's registers (datasheet DS20001952, AN1043): two
// 8-bit ports, A and B, each with the MCP23008's eleven registers, one IOCON
// shared. IOCON.BANK chooses the map: BANK=0 (power-on) pairs each port A
// register with its port B twin (A at the even address); BANK=1 puts port A at
// 0x00-0x0A in the MCP23008's order and port B at 0x10-0x1A.
#pragma once

#include <cstdint>
#include <optional>

namespace wire::mcp23017 {

// Its three address pins put it at 0x20-0x27.
inline constexpr std::uint8_t kFirstAddress = 0x20;
inline constexpr std::uint8_t kLastAddress = 0x27;
constexpr bool answersAt(std::uint8_t address) {
    return address >= kFirstAddress && address <= kLastAddress;
}

// The eleven kinds of register, in the MCP23008's order (wire/mcp23008.h).
enum class Kind : std::uint8_t {
    iodir,    // 1: the pin is an input
    ipol,     // an input reads inverted
    gpinten,  // interrupt on change
    defval,
    intcon,
    iocon,
    gppu,    // 100 kOhm pull-up on an input
    intf,    // read-only
    intcap,  // read-only; reading it clears the interrupt
    gpio,    // reads the pins (and clears the interrupt); a write goes to OLAT
    olat,
};
inline constexpr int kKindCount = 11;

enum class Port : std::uint8_t { a, b };

// Where a register is in each map.
constexpr std::uint8_t bank0Address(Kind kind, Port port) {
    return static_cast<std::uint8_t>(static_cast<int>(kind) * 2 + static_cast<int>(port));
}
constexpr std::uint8_t bank1Address(Kind kind, Port port) {
    return static_cast<std::uint8_t>((port == Port::b ? 0x10 : 0x00) + static_cast<int>(kind));
}

struct Register {
    Kind kind;
    Port port;
};

// The register at an address in a map; empty where there is none. IOCON
// answers at both of its places (0x0A and 0x0B; 0x05 and 0x15).
constexpr std::optional<Register> registerAt(std::uint8_t address, bool bank1) {
    if (bank1) {
        const int kind = address & 0x0F;
        if (address > 0x1A || kind >= kKindCount) {
            return std::nullopt;
        }
        return Register{static_cast<Kind>(kind), address & 0x10 ? Port::b : Port::a};
    }
    if (address >= kKindCount * 2) {
        return std::nullopt;
    }
    return Register{static_cast<Kind>(address / 2), address & 1 ? Port::b : Port::a};
}

// The last address with a register in each map; the pointer rolls over to 0
// after it.
inline constexpr std::uint8_t kLastBank0Address = 0x15;
inline constexpr std::uint8_t kLastBank1Address = 0x1A;

// Power-on: BANK=0, every pin an input; every other register 0.
inline constexpr std::uint8_t kIodirAtPowerOn = 0xFF;

// IOCON's bits.
inline constexpr std::uint8_t kBank = 0x80;  // the map: 1 BANK=1; takes effect at once
inline constexpr std::uint8_t kMirror = 0x40;
inline constexpr std::uint8_t kSeqop = 0x20;  // 1: byte mode; in BANK=0 the pointer toggles
                                              // between a pair's A and B register
inline constexpr std::uint8_t kIoconImplemented = 0xFE;  // bit 0 reads 0

// The addresses the library and the tests name, in the power-on map.
inline constexpr std::uint8_t kIodirA = bank0Address(Kind::iodir, Port::a);
inline constexpr std::uint8_t kIodirB = bank0Address(Kind::iodir, Port::b);
inline constexpr std::uint8_t kIoconBank0 = bank0Address(Kind::iocon, Port::a);   // 0x0A
inline constexpr std::uint8_t kIoconBank0B = bank0Address(Kind::iocon, Port::b);  // 0x0B
inline constexpr std::uint8_t kGppuA = bank0Address(Kind::gppu, Port::a);
inline constexpr std::uint8_t kGpioA = bank0Address(Kind::gpio, Port::a);
inline constexpr std::uint8_t kGpioB = bank0Address(Kind::gpio, Port::b);
inline constexpr std::uint8_t kOlatA = bank0Address(Kind::olat, Port::a);
inline constexpr std::uint8_t kOlatB = bank0Address(Kind::olat, Port::b);
// IOCON in BANK=1 (0x05, where BANK=0 has GPINTENB), and its twin.
inline constexpr std::uint8_t kIoconBank1 = bank1Address(Kind::iocon, Port::a);
inline constexpr std::uint8_t kIoconBank1B = bank1Address(Kind::iocon, Port::b);

}  // namespace wire::mcp23017
