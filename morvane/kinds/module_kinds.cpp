#include "morvane/kinds/module_kinds.h"

#include <algorithm>
#include <array>

#include "morvane/finding/control_byte_probe.h"
#include "morvane/kinds/control_byte_controllers.h"
#include "morvane/kinds/control_byte_link.h"
#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "wire/address.h"
#include "wire/mcp23008.h"

namespace morvane {

namespace {

namespace mcp = wire::mcp23008;

// Points an MCP23008 at a register and reads it; to a PCF8574 the pointer byte
// is the port's state.
BusResult readRegister(Bus& bus, std::uint8_t address, std::uint8_t which, std::uint8_t& value) {
    const std::uint8_t pointer[] = {which};
    if (BusResult written = bus.write(address, pointer); !written) {
        return written;
    }
    std::uint8_t read[1] = {};
    BusResult result = bus.read(address, read);
    value = read[0];
    return result;
}

// A port written 0 reads 0.
BusResult isPcf8574(Bus&, std::uint8_t, std::uint8_t first, bool& is) {
    is = first == 0;
    return {};
}

// Registers that behave as the datasheet says: IODIR not 0 (0xFF at power-on,
// some pins inputs as this library leaves it), IOCON's unimplemented bits
// reading 0, and IOCON written reading back.
BusResult isMcp23008(Bus& bus, std::uint8_t address, std::uint8_t iodir, bool& is) {
    is = false;
    if (iodir == 0) {
        return {};
    }
    std::uint8_t iocon = 0;
    if (BusResult read = readRegister(bus, address, mcp::kIocon, iocon); !read) {
        return read;
    }
    if (iocon & ~mcp::kIoconImplemented) {
        return {};
    }
    // SEQOP is what the set-up writes anyway: the pointer then stays put.
    const std::uint8_t seqop[] = {mcp::kIocon, mcp::kSeqop};
    if (BusResult written = bus.write(address, seqop); !written) {
        return written;
    }
    std::uint8_t back = 0;
    if (BusResult read = readRegister(bus, address, mcp::kIocon, back); !read) {
        return read;
    }
    is = back == mcp::kSeqop;
    return {};
}

std::unique_ptr<Link> expanderLink(Bus& bus, std::uint8_t address, const wire::Board& board) {
    return std::make_unique<ExpanderLink>(bus, address, board);
}

// Told apart by the control-byte probe, not by the read after the first 0x00.
BusResult toldByControlBytes(Bus&, std::uint8_t, std::uint8_t, bool& is) {
    is = false;
    return {};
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

// A PCF8574 or MCP23008 at 0x20-0x27, a PCF8574A at 0x38-0x3F.
constexpr AddressRange kPcf8574Ranges[] = {{0x20, 0x27}, {0x38, 0x3F}};
constexpr AddressRange kMcp23008Ranges[] = {{0x20, 0x27}};
// An ST7032i or AiP31068 at 0x3E only, a US2066 at 0x3C or 0x3D: inside the
// PCF8574A's range, looked at with it.
constexpr AddressRange kSt7032Ranges[] = {{0x3E, 0x3E}};
constexpr AddressRange kUs2066Ranges[] = {{0x3C, 0x3D}};

// In the order they are told apart.
const std::array<ModuleKind, 4> kKinds{{
    {"PCF8574", "a", kPcf8574Ranges, isPcf8574, wire::Expander::pcf8574, expanderLink, hd44780},
    {"MCP23008", "an", kMcp23008Ranges, isMcp23008, wire::Expander::mcp23008, expanderLink,
     hd44780},
    {"ST7032i or AiP31068", "an", kSt7032Ranges, toldByControlBytes, std::nullopt, controlByteLink,
     st7032Controller},
    {"US2066 character OLED", "a", kUs2066Ranges, toldByControlBytes, std::nullopt, controlByteLink,
     us2066Controller},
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

const std::vector<AddressRange>& moduleRanges() {
    static const std::vector<AddressRange> ranges = [] {
        std::vector<AddressRange> all;
        for (const ModuleKind& kind : kKinds) {
            for (const AddressRange& range : kind.ranges) {
                if (std::none_of(all.begin(), all.end(),
                                 [&](const AddressRange& r) { return contains(r, range); })) {
                    all.push_back(range);
                }
            }
        }
        return all;
    }();
    return ranges;
}

const ModuleKind& st7032Kind() {
    return kKinds[2];
}

const ModuleKind& us2066Kind() {
    return kKinds[3];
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

Identification identifyModule(Bus& bus, std::uint8_t address, bool named) {
    if (address >= kControlByteFirst && address <= kControlByteLast) {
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
                             : Identification{probed.result, nullptr, true};
            case WhatAnswers::nobody:
            case WhatAnswers::otherChip:
            case WhatAnswers::unclear:
                return {probed.result};
        }
    }
    std::uint8_t first = 0;
    if (BusResult read = readRegister(bus, address, 0x00, first); !read) {
        return {read};
    }
    for (const ModuleKind& kind : kKinds) {
        bool is = false;
        if (BusResult told = kind.recognise(bus, address, first, is); !told) {
            return {told};
        }
        if (is) {
            return {{}, &kind};
        }
    }
    return {};
}

}  // namespace morvane
