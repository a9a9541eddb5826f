// The kinds of module the library drives, one row each: what lines call it,
// the addresses it comes at, how it is told apart by reading back, its
// wirings (a backpack's expander), its link and its controller. Discovery,
// board detection and the messages take what differs between kinds from here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/buses/bus.h"
#include "morvane/kinds/controller.h"
#include "morvane/kinds/link.h"
#include "morvane/kinds/plate_check.h"
#include "wire/wiring.h"

namespace morvane {

struct AddressRange {
    std::uint8_t first, last;
};

struct ModuleKind {
    std::string_view name;     // as lines name it: "PCF8574"
    std::string_view article;  // before the name: "a", "an"
    std::span<const AddressRange> ranges;
    // A backpack's expander: its wirings are wire::kNamedBoards' with it. The
    // expanders are told apart together (identifyModule).
    std::optional<wire::Expander> expander;
    std::unique_ptr<Link> (*link)(Bus& bus, std::uint8_t address, const wire::Board& board);
    const Controller& (*controller)();
    // How the line that names a display found elsewhere names its board; empty:
    // not named there.
    std::string_view foundAs = {};
    // I/O and relay boards carry the chip too: where this is set, it must find a
    // display answering behind the chip before it is driven, unless
    // MORVANE_WIRING names one of its wirings. bank1: the register map
    // identifying the chip found.
    PlateCheck (*displayCheck)(Bus& bus, std::uint8_t address, bool bank1) = nullptr;
    // Its controller hangs on the expander's pins as a wiring says: the wiring
    // is found (board detection) or named (MORVANE_WIRING).
    bool wired = false;
    // A read at its address answers (an ST7032i only acknowledges writes).
    bool readsBack = false;
    // Its boards may carry an RGB backlight chip of their own on the bus
    // (morvane/kinds/backlight_chip.h), looked for once the display is found.
    bool hasBacklightChip = false;
};

// What lines call a module of any kind: "no backpack answers at 0x38".
inline constexpr std::string_view kModuleWord = "backpack";

std::span<const ModuleKind> moduleKinds();

// The kind a backpack's expander is.
const ModuleKind& kindOf(wire::Expander expander);

// Every kind's addresses, each range once, in the rows' order.
const std::vector<AddressRange>& moduleRanges();

// The kinds whose controller speaks I2C itself (no expander, a control-byte link).
const ModuleKind& st7032Kind();
const ModuleKind& us2066Kind();

// "an ST7032i or AiP31068", "an AiP31068 with a PCA9633 backlight at 0x62": an
// ST7032i board has no backlight chip, so one found names the AiP31068.
std::string describe(const ModuleKind& kind, std::optional<std::uint8_t> backlightChip);

// Whether address is among the kind's own.
bool answersAt(const ModuleKind& kind, std::uint8_t address);

struct Identification {
    BusResult result;                  // a bus that failed on the way, or a NACK
    const ModuleKind* kind = nullptr;  // nullptr: no kind the library drives
    bool bank1 = false;                // an MCP23017 in its second register map
    bool graphic = false;              // a graphic OLED, told by its status byte
    bool graphicFlagged = false;       // that byte had a flag set (not reads of 0 alone)
    bool nothingWritten = false;       // its first reads fit no expander: not written to
    std::optional<std::uint8_t> iodir = std::nullopt;  // an MCP23008's, as read
};

// Anything may answer at an address (0x38 is also a common sensor's, 0x20-0x27
// I/O and relay boards'), and only a module of a known kind is written to as
// one. At 0x3C-0x3E, where controllers with their own I2C interface and graphic
// OLEDs sit too, lone control bytes and the reads after them tell those kinds
// apart first (morvane/finding/control_byte_probe.h), after the port check
// where the chip reads as a port. The expanders are told apart by the reads of
// morvane/kinds/chip_identity.h: a chip that reads as a port gets the port
// check first (one pin flipped for one read, then put back), and only once it
// is no port, and only at an MCP chip's addresses, lone register pointers; no
// pointed read reaches INTCAP or GPIO; an MCP chip is considered only at its
// own addresses. Before any write, reads alone must fit an expander, or nothing
// is written. named: MORVANE_ADDRESS chose the address, so a US2066 that reads
// as a graphic OLED is taken.
Identification identifyModule(Bus& bus, std::uint8_t address, bool named = false);

}  // namespace morvane
