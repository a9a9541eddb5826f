#include "morvane/kinds/chip_identity.h"

#include <algorithm>
#include <map>
#include <span>

#include "wire/mcp23008.h"
#include "wire/mcp23017.h"

namespace morvane {

namespace {

namespace mcp17 = wire::mcp23017;

// The pointer bytes of A, and where P1 is: RW, or D5 on the data-low wiring.
constexpr std::uint8_t kPointer0A = mcp17::kIoconBank0;
constexpr std::uint8_t kPointer02 = 0x02;
constexpr std::uint8_t kP1 = 0x02;

// One way an MCP chip may be: its map, and whether the pointer steps on.
struct Hypothesis {
    Chip chip;
    bool bank1;
    bool byteMode;
};

constexpr std::array<Hypothesis, 6> kHypotheses{{
    {Chip::mcp23008, false, false},
    {Chip::mcp23008, false, true},
    {Chip::mcp23017, false, false},
    {Chip::mcp23017, false, true},
    {Chip::mcp23017, true, false},
    {Chip::mcp23017, true, true},
}};

// Where a sequential read goes past OLATA in BANK=1 the datasheet does not say.
constexpr int kLost = -1;

// The register an address reaches under h, as an MCP23008's address or an
// MCP23017's BANK=0 address (IOCON at 0x0A); empty where there is none.
std::optional<int> registerOf(const Hypothesis& h, int address) {
    if (address == kLost) {
        return std::nullopt;
    }
    if (h.chip == Chip::mcp23008) {
        return address < wire::mcp23008::kRegisterCount ? std::optional(address) : std::nullopt;
    }
    const auto reached = mcp17::registerAt(static_cast<std::uint8_t>(address), h.bank1);
    if (!reached) {
        return std::nullopt;
    }
    return reached->kind == mcp17::Kind::iocon ? mcp17::kIoconBank0
                                               : mcp17::bank0Address(reached->kind, reached->port);
}

// The pointer after one byte (DS21919 1.3.1; DS20001952 3.2.1 and 3.2.2.3).
int nextAddress(const Hypothesis& h, int address) {
    if (address == kLost) {
        return kLost;
    }
    if (h.byteMode) {
        return h.chip == Chip::mcp23017 && !h.bank1 ? address ^ 1 : address;
    }
    if (h.chip == Chip::mcp23008) {
        return address >= wire::mcp23008::kOlat ? 0 : address + 1;
    }
    if (!h.bank1) {
        return address >= mcp17::kLastBank0Address ? 0 : address + 1;
    }
    return address >= mcp17::bank1Address(mcp17::Kind::olat, mcp17::Port::a) ? kLost : address + 1;
}

int ioconOf(const Hypothesis& h) {
    return h.chip == Chip::mcp23008 ? wire::mcp23008::kIocon : mcp17::kIoconBank0;
}

std::uint8_t powerOnValue(const Hypothesis& h, int id) {
    const bool iodir = h.chip == Chip::mcp23008 ? id == wire::mcp23008::kIodir
                                                : id == mcp17::kIodirA || id == mcp17::kIodirB;
    return iodir ? 0xFF : 0x00;
}

// Whether IOCON's value is one the chip can read under h.
bool ioconFits(const Hypothesis& h, std::uint8_t iocon) {
    const bool implemented = h.chip == Chip::mcp23008
                                 ? !(iocon & ~wire::mcp23008::kIoconImplemented)
                                 : !(iocon & ~mcp17::kIoconImplemented);
    const bool bank1 = iocon & mcp17::kBank;
    const bool byteMode = iocon & mcp17::kSeqop;
    return implemented && bank1 == h.bank1 && byteMode == h.byteMode;
}

struct Fit {
    bool fits = true;
    int changed = 0;  // registers that differ from power-on
    std::optional<std::uint8_t> iocon;
};

Fit fit(const Hypothesis& h, const ChipReads& reads) {
    std::map<int, std::uint8_t> seen;
    Fit result;
    const auto take = [&](std::uint8_t pointer, std::span<const std::uint8_t> bytes) {
        int address = pointer;
        for (const std::uint8_t byte : bytes) {
            if (const std::optional<int> id = registerOf(h, address)) {
                const auto [where, fresh] = seen.emplace(*id, byte);
                result.fits = result.fits && (fresh || where->second == byte);
            }
            address = nextAddress(h, address);
        }
    };
    take(mcp17::kIodirA, reads.from00);
    take(kPointer0A, reads.from0A);
    take(kPointer02, std::span(&reads.at02, 1));
    if (reads.at05) {
        take(mcp17::kIoconBank1, std::span(&*reads.at05, 1));
    }
    if (reads.at15) {
        take(mcp17::kIoconBank1B, std::span(&*reads.at15, 1));
    }
    if (const auto iocon = seen.find(ioconOf(h)); iocon != seen.end()) {
        result.iocon = iocon->second;
        result.fits = result.fits && ioconFits(h, iocon->second);
    } else if (h.bank1 || h.byteMode) {
        ++result.changed;  // IOCON, unread, cannot be as at power-on
    }
    for (const auto& [id, value] : seen) {
        result.changed += value != powerOnValue(h, id) ? 1 : 0;
    }
    // A chip that ignores the pointer reads one value at every register; no
    // MCP chip's set-up leaves IODIR, OLAT, GPINTEN and IOCON all alike.
    const std::uint8_t first = seen.begin()->second;
    result.fits = result.fits && std::any_of(seen.begin(), seen.end(),
                                             [first](const auto& r) { return r.second != first; });
    return result;
}

// The last address the pointer reaches under h before it rolls over.
int lastAddress(const Hypothesis& h) {
    if (h.chip == Chip::mcp23008) {
        return wire::mcp23008::kOlat;
    }
    return h.bank1 ? mcp17::kLastBank1Address : mcp17::kLastBank0Address;
}

// How the pointer moves through read 0, which starts wherever it was left: as
// after a pointer, except that in BANK=1 sequential mode it steps on through
// the addresses with no register (0x0B-0x0F) and rolls over to address zero
// after the last register address (DS20001952 3.2.2.3); what those addresses
// give is taken as telling nothing.
int stepUnpointed(const Hypothesis& h, int address) {
    if (h.chip == Chip::mcp23017 && h.bank1 && !h.byteMode) {
        return address >= mcp17::kLastBank1Address ? 0 : address + 1;
    }
    return nextAddress(h, address);
}

// Whether bytes read from start on are h's registers: each register read
// twice alike, IOCON as the chip under h reads it.
bool readOnFrom(const Hypothesis& h, int start, std::span<const std::uint8_t> bytes) {
    if (h.byteMode && !registerOf(h, start)) {
        return false;  // a pointer parked on no register tells nothing
    }
    std::map<int, std::uint8_t> seen;
    int address = start;
    for (const std::uint8_t byte : bytes) {
        if (const std::optional<int> id = registerOf(h, address)) {
            if (const auto [where, fresh] = seen.emplace(*id, byte);
                !fresh && where->second != byte) {
                return false;
            }
        }
        address = stepUnpointed(h, address);
    }
    const auto iocon = seen.find(ioconOf(h));
    return iocon == seen.end() || ioconFits(h, iocon->second);
}

// The pins the port check may flip, in the order it tries them: RW (P1 on
// the common and rs-e-swapped wirings, P5 on data-low) and the data pins,
// then the backlight (P3), then the pins that are E under some wiring (P0,
// P2, P4).
constexpr std::array<std::uint8_t, 8> kFlipOrder{0x02, 0x20, 0x40, 0x80, 0x08, 0x01, 0x04, 0x10};

// The BH1750's address with its ADDR pin low, the GY-302 boards' (0x5C high).
constexpr std::uint8_t kBh1750Address = 0x23;

bool between(std::uint8_t address, std::uint8_t first, std::uint8_t last) {
    return address >= first && address <= last;
}

// ROHM BH1750FVI (0x23, 0x5C): Power Down, Power On, Reset, the measurement
// modes, and the measurement time's two halves.
bool bh1750Opcode(std::uint8_t byte) {
    constexpr std::array<std::uint8_t, 9> kOpcodes{0x00, 0x01, 0x07, 0x10, 0x11,
                                                   0x13, 0x20, 0x21, 0x23};
    return std::find(kOpcodes.begin(), kOpcodes.end(), byte) != kOpcodes.end() ||
           (byte & 0xF8) == 0x40 || (byte & 0xE0) == 0x60;
}

// Aosong AHT10 and AHT20 (0x38): initialise, measure, soft reset, normal mode.
bool ahtCommand(std::uint8_t byte) {
    constexpr std::array<std::uint8_t, 5> kCommands{0xE1, 0xBE, 0xAC, 0xBA, 0xA8};
    return std::find(kCommands.begin(), kCommands.end(), byte) != kCommands.end();
}

// Where a pointed read clears an MCP chip's interrupt: INTCAP and GPIO, in
// every register map.
bool mcpInterruptPointer(std::uint8_t byte) {
    return byte == 0x08 || byte == 0x09 || between(byte, 0x10, 0x13) || byte == 0x18 ||
           byte == 0x19;
}

}  // namespace

bool commandChipTakes(std::uint8_t address, std::uint8_t byte) {
    if ((address == kBh1750Address || address == 0x5C) && bh1750Opcode(byte)) {
        return true;
    }
    // The VEML6070's command register: bit 0 shuts it down.
    if (address == 0x38 && ((byte & 0x01) || ahtCommand(byte))) {
        return true;
    }
    // The TSL2561's command bit (with CLEAR, bit 6, it clears its interrupt).
    if ((address == 0x29 || address == 0x39 || address == 0x49) && (byte & 0x80)) {
        return true;
    }
    if (between(address, 0x20, 0x27) && mcpInterruptPointer(byte)) {
        return true;
    }
    // A PCA9554's, PCA9555's, TCA6408's or TCA6416's input ports: reading them
    // clears its interrupt.
    return (between(address, 0x20, 0x27) || between(address, 0x38, 0x3F)) && byte <= 0x01;
}

PortFlip portFlip(std::uint8_t asLeft, std::uint8_t address) {
    // Lowering before raising; among either, the first flip no chip takes as
    // a command, else the first that leaves some pin high (a relay board's
    // relays never all on at once), else the first at all.
    std::optional<PortFlip> fallback;
    for (const bool lower : {true, false}) {
        for (const std::uint8_t pin : kFlipOrder) {
            if (((asLeft & pin) != 0) != lower) {
                continue;
            }
            const PortFlip flip{static_cast<std::uint8_t>(asLeft ^ pin), pin};
            if (!commandChipTakes(address, flip.flipped)) {
                return flip;
            }
            if (!fallback || (fallback->flipped == 0 && flip.flipped != 0)) {
                fallback = flip;
            }
        }
    }
    return *fallback;
}

bool flipLanded(const PortFlip& flip, std::uint8_t read) {
    return (read & flip.pin) == (flip.flipped & flip.pin) && !(read & ~flip.flipped);
}

bool flipUndone(const PortFlip& flip, std::uint8_t asLeft, std::uint8_t read) {
    return (read & flip.pin) == (asLeft & flip.pin);
}

bool wantsLongLook(std::span<const std::uint8_t> first, std::uint8_t address, bool mcpPossible) {
    const bool differ =
        std::any_of(first.begin(), first.end(), [&](std::uint8_t b) { return b != first[0]; });
    return mcpPossible && (differ || address == kBh1750Address);
}

bool mayBeAnExpander(std::span<const std::uint8_t> unpointed, bool mcpPossible) {
    if (std::all_of(unpointed.begin(), unpointed.end(),
                    [&](std::uint8_t b) { return b == unpointed[0]; })) {
        return true;
    }
    if (!mcpPossible) {
        return false;
    }
    return std::any_of(kHypotheses.begin(), kHypotheses.end(), [&](const Hypothesis& h) {
        for (int start = 0; start <= lastAddress(h); ++start) {
            if (readOnFrom(h, start, unpointed)) {
                return true;
            }
        }
        return false;
    });
}

PcfVerdict pcfVerdict(const ChipReads& reads) {
    const bool outside =
        std::any_of(reads.from00.begin(), reads.from00.end(), [](auto b) { return b != 0; }) ||
        std::any_of(reads.from0A.begin(), reads.from0A.end(),
                    [](auto b) { return b & ~kPointer0A; }) ||
        (reads.at02 & ~kPointer02);
    if (outside) {
        return PcfVerdict::notPcf8574;
    }
    const std::uint8_t port = reads.from0A[0];
    const bool steady =
        std::all_of(reads.from0A.begin(), reads.from0A.end(), [port](auto b) { return b == port; });
    return steady && (port & kP1) && reads.at02 == kP1 ? PcfVerdict::pcf8574 : PcfVerdict::unknown;
}

bool wantsAt15(const ChipReads& reads) {
    return reads.at05 && (*reads.at05 & mcp17::kBank);
}

ToldChip tellChip(const ChipReads& reads, bool mcpPossible) {
    switch (pcfVerdict(reads)) {
        case PcfVerdict::pcf8574:
            return {Chip::pcf8574, false, false, std::nullopt};
        case PcfVerdict::unknown:
            return {};
        case PcfVerdict::notPcf8574:
            break;
    }
    std::optional<ToldChip> best;
    int fewest = 0;
    bool tie = false;
    for (const Hypothesis& h : kHypotheses) {
        if (!mcpPossible) {
            break;
        }
        const Fit f = fit(h, reads);
        if (!f.fits) {
            continue;
        }
        const ToldChip told{h.chip, h.bank1, h.byteMode, f.iocon};
        if (!best || f.changed < fewest) {
            best = told;
            fewest = f.changed;
            tie = false;
        } else if (f.changed == fewest) {
            // The same chip and map in both modes is still that chip.
            tie = tie || best->chip != h.chip || best->bank1 != h.bank1;
        }
    }
    return best && !tie ? *best : ToldChip{};
}

bool readsAsPcf8575Backpack(std::span<const std::uint8_t> unpointed) {
    if (unpointed.size() < 4) {
        return false;
    }
    const std::uint8_t port0 = unpointed[0], port1 = unpointed[1];
    for (std::size_t i = 0; i < unpointed.size(); ++i) {
        if (unpointed[i] != (i % 2 ? port1 : port0)) {
            return false;
        }
    }
    constexpr std::uint8_t kUnwired = 0xF0, kEnable = 0x04, kRw = 0x02;  // P14-P17, P12, P11
    const bool asAtPowerOn = port1 == 0xFF;
    const bool asLeft = (port1 & (kUnwired | kEnable | kRw)) == kUnwired;
    return port0 != port1 && (asAtPowerOn || asLeft);
}

}  // namespace morvane
