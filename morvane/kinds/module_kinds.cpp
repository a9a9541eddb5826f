#include "morvane/kinds/module_kinds.h"

#include <algorithm>
#include <array>
#include <memory>

#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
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

// A PCF8574 or MCP23008 at 0x20-0x27, a PCF8574A at 0x38-0x3F.
constexpr AddressRange kPcf8574Ranges[] = {{0x20, 0x27}, {0x38, 0x3F}};
constexpr AddressRange kMcp23008Ranges[] = {{0x20, 0x27}};

// In the order they are told apart.
const std::array<ModuleKind, 2> kKinds{{
    {"PCF8574", "a", kPcf8574Ranges, isPcf8574, wire::Expander::pcf8574, expanderLink, hd44780},
    {"MCP23008", "an", kMcp23008Ranges, isMcp23008, wire::Expander::mcp23008, expanderLink,
     hd44780},
}};

}  // namespace

std::span<const ModuleKind> moduleKinds() {
    return kKinds;
}

// Never destroyed: the exit's drain may still search after the process's
// statics are gone.
const std::vector<AddressRange>& moduleRanges() {
    static const std::vector<AddressRange>& ranges = *[] {
        auto all = std::make_unique<std::vector<AddressRange>>();
        for (const ModuleKind& kind : kKinds) {
            for (const AddressRange& range : kind.ranges) {
                if (std::none_of(all->begin(), all->end(), [&](const AddressRange& r) {
                        return r.first == range.first && r.last == range.last;
                    })) {
                    all->push_back(range);
                }
            }
        }
        return all.release();
    }();
    return ranges;
}

Identification identifyModule(Bus& bus, std::uint8_t address) {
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
