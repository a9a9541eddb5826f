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
};

// What lines call a module of any kind: "no backpack answers at 0x38".
inline constexpr std::string_view kModuleWord = "backpack";

std::span<const ModuleKind> moduleKinds();

// The kind a backpack's expander is.
const ModuleKind& kindOf(wire::Expander expander);

// Every kind's addresses, each range once, in the rows' order.
const std::vector<AddressRange>& moduleRanges();

struct Identification {
    BusResult result;                  // a bus that failed on the way
    const ModuleKind* kind = nullptr;  // nullptr: no kind the library drives
    bool bank1 = false;                // an MCP23017 in its second register map
};

// Anything may answer at an address (0x38 is also a common sensor's, 0x20-0x27
// I/O and relay boards'), and only a module of a known kind is written to as
// one. The expanders are told apart by the reads of morvane/kinds/chip_identity.h:
// every write is a lone register pointer whose byte, to a PCF8574, is a port
// with E low under every wiring (the first is 0x00, every pin low); a pointer
// that would raise E goes only to a chip already known to be no PCF8574; no
// read reaches INTCAP or GPIO.
Identification identifyModule(Bus& bus, std::uint8_t address);

}  // namespace morvane
