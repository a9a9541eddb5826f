#include "morvane/backpack_check.h"

#include <span>

#include "morvane/chip_identity.h"
#include "wire/mcp23017.h"

namespace morvane {

namespace {

namespace mcp17 = wire::mcp23017;

// Points an MCP chip at a register and reads on from it; to a PCF8574 the
// pointer byte is the port's state, and the read its pins.
BusResult readFrom(Bus& bus, std::uint8_t address, std::uint8_t pointer,
                   std::span<std::uint8_t> into) {
    const std::uint8_t written[] = {pointer};
    if (BusResult result = bus.write(address, written); !result) {
        return result;
    }
    return bus.read(address, into);
}

Identified failed(const BusResult& result) {
    Identified identified;
    identified.result = result;
    return identified;
}

Identified told(wire::Expander expander, bool bank1 = false,
                std::optional<std::uint8_t> iocon = std::nullopt) {
    Identified identified;
    identified.expander = expander;
    identified.bank1 = bank1;
    identified.iocon = iocon;
    return identified;
}

}  // namespace

Identified identifyBackpack(Bus& bus, std::uint8_t address) {
    ChipReads reads;
    for (BusResult result : {readFrom(bus, address, mcp17::kIodirA, reads.from00),
                             readFrom(bus, address, mcp17::kIoconBank0, reads.from0A),
                             readFrom(bus, address, 0x02, std::span(&reads.at02, 1))}) {
        if (!result) {
            return failed(result);
        }
    }
    if (pcfVerdict(reads) == PcfVerdict::notPcf8574) {
        std::uint8_t at05 = 0;
        if (BusResult result = readFrom(bus, address, mcp17::kIoconBank1, std::span(&at05, 1));
            !result) {
            return failed(result);
        }
        reads.at05 = at05;
        if (wantsAt15(reads)) {
            std::uint8_t at15 = 0;
            if (BusResult result = readFrom(bus, address, mcp17::kIoconBank1B, std::span(&at15, 1));
                !result) {
                return failed(result);
            }
            reads.at15 = at15;
        }
    }
    const ToldChip chip = tellChip(reads);
    switch (chip.chip) {
        case Chip::pcf8574:
            return told(wire::Expander::pcf8574);
        case Chip::mcp23008:
            return told(wire::Expander::mcp23008, false, chip.iocon);
        case Chip::mcp23017:
            return told(wire::Expander::mcp23017, chip.bank1, chip.iocon);
        case Chip::none:
            break;
    }
    return {};
}

}  // namespace morvane
