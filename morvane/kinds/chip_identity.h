// Which expander answers at an address, from reads that cannot harm any of
// them: a PCF8574 (no registers: every byte written is its port), an MCP23008,
// or an MCP23017 in either register map. Decided apart from the bus: the
// reads in, the chip out (identifyModule makes the reads, morvane/kinds/module_kinds.h).
//
// The reads, in order:
//   0. before any write, what the chip gives from wherever it was left
//      (kFirstLook bytes; kLongLook in all where they differ at an MCP
//      address, and always at a BH1750's: wantsLongLook): a chip that gives neither one byte
//      repeated (a PCF8574's port, an MCP chip's register in byte mode) nor an MCP chip's registers
//      read on from its pointer is written nothing at all;
//   P. one byte repeated: the port check. The byte as left with one pin
//      flipped (portFlip), one byte read, and, where the pin read as written,
//      the byte as left again and one byte read: a PCF8574 shows the pin
//      follow both writes. Its other pins never move, and the one flipped is
//      lowered where any reads high, so that a board whose every pin is a
//      relay (active low) switches one relay, for one read. Where it is no
//      port and no MCP chip can be there, nothing more is written;
// every write after them, only at an MCP chip's address, is a lone pointer byte:
//   A. pointers whose byte raises no E under any PCF8574 wiring:
//      0x00 then 8 bytes, 0x0A then 6 bytes, 0x02 then 1 byte;
//   B. only once a PCF8574 is ruled out: 0x05 then 1 byte; and when that byte
//      has bit 7 (no MCP23008 then), 0x15 then 1 byte.
// No read of A or B reaches INTCAP or GPIO (reading either clears an
// interrupt) in any register map, in sequential or in byte mode. Read 0 may,
// once, on an MCP chip in sequential mode whose neighbouring registers differ:
// nothing else tells it from a command chip (a BH1750) without writing to it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace morvane {

// How many bytes read 0 takes: first, and in all when they differ.
inline constexpr std::size_t kFirstLook = 2;
inline constexpr std::size_t kLongLook = 24;

// Whether read 0 goes on to kLongLook bytes after the first: where they differ
// at an MCP chip's address, and always at a BH1750's (0x23), whose reading of
// 0 lx gives two bytes alike, then bytes no port gives.
bool wantsLongLook(std::span<const std::uint8_t> first, std::uint8_t address, bool mcpPossible);

// Whether the bytes of read 0 may come from an expander: one byte repeated,
// or (mcpPossible: at an MCP chip's address) an MCP23008's or MCP23017's
// registers read on from some pointer as its datasheet has the pointer move,
// IOCON where it falls reading as that chip's.
bool mayBeAnExpander(std::span<const std::uint8_t> unpointed, bool mcpPossible);

// Whether the bytes of read 0 are a PCF8575 backpack's two-byte port, told
// from a PCF8574 (which repeats one byte) by reads that alternate: P00-P07
// (D0-D7) then P10-P17, where the backpack wires RS, RW, E and the backlight
// to P10-P13 and nothing to P14-P17, which stay high. Its P10-P17 read as at
// power-on (all high: E and RW high, the controller reading and driving
// D0-D7) or as this library leaves them (E and RW low). Nothing is written
// to tell it.
bool readsAsPcf8575Backpack(std::span<const std::uint8_t> unpointed);

struct ChipReads {
    std::array<std::uint8_t, 8> from00{};
    std::array<std::uint8_t, 6> from0A{};
    std::uint8_t at02 = 0;
    std::optional<std::uint8_t> at05;  // B
    std::optional<std::uint8_t> at15;  // B, after at05 with bit 7
};

// After the reads of A.
enum class PcfVerdict {
    pcf8574,     // reads as a PCF8574 backpack: P1 (RW or D5) reads high
    notPcf8574,  // a bit read that its pointer byte did not set: a PCF8574 reads 0 there
    unknown,     // neither: no display on a known wiring; nothing more is sent
};
PcfVerdict pcfVerdict(const ChipReads& reads);

// Whether the reads of B go on to 0x15.
bool wantsAt15(const ChipReads& reads);

// The port check's write: the byte as the chip was left, one pin flipped.
struct PortFlip {
    std::uint8_t flipped = 0;  // the byte written
    std::uint8_t pin = 0;      // the pin flipped, one bit
};

// The pin to flip, from the byte the chip gave as left and its address: one
// that reads high is lowered, one of RW or the data pins under the known
// wirings before one that is E under any (lowering E may end a transfer);
// only where none reads high is one raised. A byte that a command chip known
// at that address would take as a command is not written where another flip
// avoids it (commandChipTakes).
PortFlip portFlip(std::uint8_t asLeft, std::uint8_t address);

// Whether a command chip that may answer at address takes byte, written alone,
// as a command that changes what it does (a BH1750's opcodes, a VEML6070's
// shutdown bit, an AHT10's or AHT20's commands, a TSL2561's command bit), or
// as a pointer whose read clears a pending interrupt (an MCP chip's INTCAP and
// GPIO, a PCA9554's or PCA9555's input port).
bool commandChipTakes(std::uint8_t address, std::uint8_t byte);

// Whether the byte read after the flip is a port's: the pin as written, and
// no pin high that was written low (a PCF8574 sinks a low pin hard; a pin
// written high may read low where the controller drives it).
bool flipLanded(const PortFlip& flip, std::uint8_t read);

// Whether the byte read once the byte as left was written again has the pin
// back as it was.
bool flipUndone(const PortFlip& flip, std::uint8_t asLeft, std::uint8_t read);

enum class Chip { none, pcf8574, mcp23008, mcp23017 };

struct ToldChip {
    Chip chip = Chip::none;             // none: the reads fit no chip, or two equally well
    bool bank1 = false;                 // an MCP23017 in BANK=1
    bool byteMode = false;              // IOCON.SEQOP set
    std::optional<std::uint8_t> iocon;  // as read, when it was
};

// The chip the reads fit: PCF8574 by A alone; an MCP chip (only where
// mcpPossible) when every register read twice reads alike, IOCON reads as
// that chip's, and not every register reads one value (a chip that ignores
// the pointer); when several fit, the one that needs the fewest registers
// changed from power-on.
ToldChip tellChip(const ChipReads& reads, bool mcpPossible = true);

}  // namespace morvane
