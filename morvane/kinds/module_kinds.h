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
    // Whether the device at an address is one: first is what it read back
    // after a 0x00 was written to it (identifyModule).
    BusResult (*recognise)(Bus& bus, std::uint8_t address, std::uint8_t first, bool& is);
    // A backpack's expander: its wirings are wire::kNamedBoards' with it.
    std::optional<wire::Expander> expander;
    std::unique_ptr<Link> (*link)(Bus& bus, std::uint8_t address, const wire::Board& board);
    const Controller& (*controller)();
};

// What lines call a module of any kind: "no backpack answers at 0x38".
inline constexpr std::string_view kModuleWord = "backpack";

std::span<const ModuleKind> moduleKinds();

// Every kind's addresses, each range once, in the rows' order.
const std::vector<AddressRange>& moduleRanges();

struct Identification {
    BusResult result;                  // a bus that failed on the way
    const ModuleKind* kind = nullptr;  // nullptr: no kind the library drives
};

// Anything may answer at an address (0x38 is also a common sensor's), and only
// a module of a known kind is written to as one. The first write is 0x00: to a
// PCF8574 it is the port with every pin low, so E stays low under every wiring
// and the controller takes nothing; to an MCP23008 it points at IODIR.
Identification identifyModule(Bus& bus, std::uint8_t address);

}  // namespace morvane
