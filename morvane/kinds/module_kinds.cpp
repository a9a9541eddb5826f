#include "morvane/kinds/module_kinds.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "morvane/finding/control_byte_probe.h"
#include "morvane/kinds/chip_identity.h"
#include "morvane/kinds/control_byte_controllers.h"
#include "morvane/kinds/control_byte_link.h"
#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "morvane/kinds/port_check.h"
#include "wire/address.h"
#include "wire/mcp23017.h"

namespace morvane {

namespace {

namespace mcp17 = wire::mcp23017;

std::unique_ptr<Link> expanderLink(Bus& bus, std::uint8_t address, const wire::Board& board) {
    return std::make_unique<ExpanderLink>(bus, address, board);
}

std::unique_ptr<Link> controlByteLink(Bus& bus, std::uint8_t address, const wire::Board&) {
    return std::make_unique<ControlByteLink>(bus, address);
}

const Controller& st7032Controller() {
    return st7032();
}

const Controller& us2066Controller() {
    return us2066();
}

// The RGB plate's display, RS, RW and E on GPB7, GPB6 and GPB5.
PlateCheck rgbPlateAnswers(Bus& bus, std::uint8_t address, bool bank1) {
    return checkPlate(bus, address, bank1, wire::kMcp23017PlateWiring);
}

// A PCF8574, MCP23008 or MCP23017 at 0x20-0x27, a PCF8574A at 0x38-0x3F.
constexpr AddressRange kPcf8574Ranges[] = {{0x20, 0x27}, {0x38, 0x3F}};
constexpr AddressRange kMcpRanges[] = {{mcp17::kFirstAddress, mcp17::kLastAddress}};
constexpr AddressRange kPcf8575Ranges[] = {{0x20, 0x27}};
// An ST7032i or AiP31068 at 0x3E only, a US2066 at 0x3C or 0x3D: inside the
// PCF8574A's range, looked at with it.
constexpr AddressRange kSt7032Ranges[] = {{0x3E, 0x3E}};
constexpr AddressRange kUs2066Ranges[] = {{0x3C, 0x3D}};

const std::array<ModuleKind, 6> kKinds{{
    {.name = "PCF8574",
     .article = "a",
     .ranges = kPcf8574Ranges,
     .expander = wire::Expander::pcf8574,
     .link = expanderLink,
     .controller = hd44780,
     .wired = true,
     .readsBack = true},
    {.name = "MCP23008",
     .article = "an",
     .ranges = kMcpRanges,
     .expander = wire::Expander::mcp23008,
     .link = expanderLink,
     .controller = hd44780,
     .wired = true,
     .readsBack = true},
    {.name = "MCP23017",
     .article = "an",
     .ranges = kMcpRanges,
     .expander = wire::Expander::mcp23017,
     .link = expanderLink,
     .controller = hd44780,
     .foundAs = "an MCP23017 RGB plate",
     .displayCheck = rgbPlateAnswers,
     .wired = true,
     .readsBack = true},
    {.name = "PCF8575",
     .article = "a",
     .ranges = kPcf8575Ranges,
     .expander = wire::Expander::pcf8575,
     .link = expanderLink,
     .controller = hd44780,
     .wired = true,
     .readsBack = true},
    {.name = "ST7032i or AiP31068",
     .article = "an",
     .ranges = kSt7032Ranges,
     .expander = std::nullopt,
     .link = controlByteLink,
     .controller = st7032Controller,
     .hasBacklightChip = true},
    {.name = "US2066 character OLED",
     .article = "a",
     .ranges = kUs2066Ranges,
     .expander = std::nullopt,
     .link = controlByteLink,
     .controller = us2066Controller,
     .readsBack = true},
}};

bool contains(const AddressRange& outer, const AddressRange& inner) {
    return outer.first <= inner.first && inner.last <= outer.last;
}

}  // namespace

std::span<const ModuleKind> moduleKinds() {
    return kKinds;
}

const ModuleKind& kindOf(wire::Expander expander) {
    return *std::find_if(kKinds.begin(), kKinds.end(),
                         [&](const ModuleKind& kind) { return kind.expander == expander; });
}

// Never destroyed: the exit's drain may still search after the process's
// statics are gone.
const std::vector<AddressRange>& moduleRanges() {
    static const std::vector<AddressRange>& ranges = *[] {
        auto all = std::make_unique<std::vector<AddressRange>>();
        for (const ModuleKind& kind : kKinds) {
            for (const AddressRange& range : kind.ranges) {
                if (std::none_of(all->begin(), all->end(),
                                 [&](const AddressRange& r) { return contains(r, range); })) {
                    all->push_back(range);
                }
            }
        }
        return all.release();
    }();
    return ranges;
}

namespace {

// The row whose controller is the one given: rows may be added anywhere.
const ModuleKind& kindDriving(const Controller& (*controller)()) {
    return *std::find_if(kKinds.begin(), kKinds.end(),
                         [&](const ModuleKind& kind) { return kind.controller == controller; });
}

}  // namespace

const ModuleKind& st7032Kind() {
    return kindDriving(st7032Controller);
}

const ModuleKind& us2066Kind() {
    return kindDriving(us2066Controller);
}

std::string describe(const ModuleKind& kind, std::optional<std::uint8_t> backlightChip) {
    if (!backlightChip) {
        return std::string(kind.article) + " " + std::string(kind.name);
    }
    const std::string name = &kind == &st7032Kind()
                                 ? "an AiP31068"
                                 : std::string(kind.article) + " " + std::string(kind.name);
    return name + " with a PCA9633 backlight at " + wire::hex(*backlightChip);
}

bool answersAt(const ModuleKind& kind, std::uint8_t address) {
    return std::any_of(kind.ranges.begin(), kind.ranges.end(), [address](const AddressRange& r) {
        return address >= r.first && address <= r.last;
    });
}

namespace {

// A read with no pointer before it; an SMBus host reads its bytes one at a time.
BusResult readAsLeft(Bus& bus, std::uint8_t address, std::span<std::uint8_t> into) {
    if (bus.readsMany()) {
        return bus.read(address, into);
    }
    for (std::uint8_t& byte : into) {
        if (BusResult result = bus.read(address, std::span(&byte, 1)); !result) {
            return result;
        }
    }
    return {};
}

// Read 0 of morvane/kinds/chip_identity.h: whether the chip may be an expander.
struct FirstLook {
    BusResult result;
    bool mayBeAnExpander = false;
    std::optional<std::uint8_t> repeated;  // the one byte every read gave
    std::vector<std::uint8_t> bytes = {};
};

FirstLook lookAsLeft(Bus& bus, std::uint8_t address, bool mcpPossible) {
    std::vector<std::uint8_t> bytes(kFirstLook);
    if (BusResult result = readAsLeft(bus, address, bytes); !result) {
        return {result, false, std::nullopt};
    }
    if (wantsLongLook(bytes, address, mcpPossible)) {
        bytes.resize(kLongLook);
        if (BusResult result = readAsLeft(bus, address, std::span(bytes).subspan(kFirstLook));
            !result) {
            return {result, false, std::nullopt};
        }
    }
    const bool alike =
        std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes[0]; });
    const bool fits = mayBeAnExpander(bytes, mcpPossible);
    const std::optional<std::uint8_t> repeated = alike ? std::optional(bytes[0]) : std::nullopt;
    return {{}, fits, repeated, std::move(bytes)};
}

// A chip that reads as a port gets the port check before any other write.
FirstLook lookTwiceAsLeft(Bus& bus, std::uint8_t address, bool mcpPossible) {
    // A chip that fits no expander is not looked at again while it answers:
    // one look more first, so that a PCF8574 whose controller was changing
    // what it drives (its busy flag at power-on) is not lost for good.
    FirstLook look = lookAsLeft(bus, address, mcpPossible);
    if (look.result && !look.mayBeAnExpander) {
        look = lookAsLeft(bus, address, mcpPossible);
    }
    return look;
}

}  // namespace

Identification identifyModule(Bus& bus, std::uint8_t address, bool named) {
    const bool mcpPossible = answersAt(kindOf(wire::Expander::mcp23008), address) ||
                             answersAt(kindOf(wire::Expander::mcp23017), address);
    std::optional<FirstLook> look;
    if (address >= kControlByteFirst && address <= kControlByteLast) {
        // A PCF8574A's port is checked before the control bytes, which would
        // lower most of its pins at once.
        look = lookAsLeft(bus, address, mcpPossible);
        if (!look->result && look->result.status != BusStatus::noAnswer) {
            return {look->result};
        }
        if (look->repeated) {
            const PortChecked port = checkPort(bus, address, *look->repeated);
            if (!port.result || port.isPort) {
                return {port.result, port.isPort ? &kindOf(wire::Expander::pcf8574) : nullptr};
            }
        }
        const Probed probed = probeControlBytes(bus, address);
        switch (probed.answering) {
            case WhatAnswers::pcf8574a:
                break;  // the backpack's check goes on
            case WhatAnswers::unreadableController:
                return {probed.result, &st7032Kind()};
            case WhatAnswers::characterOled:
                return {probed.result, &us2066Kind()};
            case WhatAnswers::graphicOrOled:
                // Never writing to a graphic display wins, unless MORVANE_ADDRESS names it.
                return named ? Identification{probed.result, &us2066Kind()}
                             : Identification{.result = probed.result,
                                              .graphic = true,
                                              .graphicFlagged = probed.flagged};
            case WhatAnswers::nobody:
            case WhatAnswers::otherChip:
            case WhatAnswers::unclear:
                return {probed.result};
        }
        if (look->repeated) {
            return {};  // its reads followed the control bytes, not the port check
        }
    }
    if (!look || !look->result || !look->mayBeAnExpander) {
        look = lookTwiceAsLeft(bus, address, mcpPossible);
    }
    const ModuleKind& pcf8575 = kindOf(wire::Expander::pcf8575);
    if (look->result && answersAt(pcf8575, address) && readsAsPcf8575Backpack(look->bytes)) {
        return {{}, &pcf8575};  // told by reads alone
    }
    if (!look->mayBeAnExpander) {
        return {.result = look->result, .nothingWritten = static_cast<bool>(look->result)};
    }
    if (look->repeated) {
        const PortChecked port = checkPort(bus, address, *look->repeated);
        if (!port.result || port.isPort) {
            return {port.result, port.isPort ? &kindOf(wire::Expander::pcf8574) : nullptr};
        }
        if (!mcpPossible) {
            return {};  // no port, and no register chip is driven here
        }
    }
    ChipReads reads;
    for (BusResult result : {readFrom(bus, address, mcp17::kIodirA, reads.from00),
                             readFrom(bus, address, mcp17::kIoconBank0, reads.from0A),
                             readFrom(bus, address, 0x02, std::span(&reads.at02, 1))}) {
        if (!result) {
            return {result};
        }
    }
    if (mcpPossible && pcfVerdict(reads) == PcfVerdict::notPcf8574) {
        std::uint8_t at05 = 0;
        if (BusResult result = readFrom(bus, address, mcp17::kIoconBank1, std::span(&at05, 1));
            !result) {
            return {result};
        }
        reads.at05 = at05;
        if (wantsAt15(reads)) {
            std::uint8_t at15 = 0;
            if (BusResult result = readFrom(bus, address, mcp17::kIoconBank1B, std::span(&at15, 1));
                !result) {
                return {result};
            }
            reads.at15 = at15;
        }
    }
    const ToldChip told = tellChip(reads, mcpPossible);
    switch (told.chip) {
        case Chip::pcf8574:
            // A port changing under the check (another master, a controller
            // mid-transfer) is taken only where it held still for the check.
            return look->repeated ? Identification{}
                                  : Identification{{}, &kindOf(wire::Expander::pcf8574)};
        case Chip::mcp23008:
            return {
                .result = {}, .kind = &kindOf(wire::Expander::mcp23008), .iodir = reads.from00[0]};
        case Chip::mcp23017:
            return {{}, &kindOf(wire::Expander::mcp23017), told.bank1};
        case Chip::none:
            break;
    }
    return {};
}

}  // namespace morvane
