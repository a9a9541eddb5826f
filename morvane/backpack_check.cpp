#include "morvane/backpack_check.h"

#include "wire/mcp23008.h"

namespace morvane {

namespace {

namespace mcp = wire::mcp23008;

struct Register {
    BusResult result;
    std::uint8_t value = 0;
};

// Points an MCP23008 at a register and reads it; to a PCF8574 the pointer byte
// is the port's state.
Register readRegister(Bus& bus, std::uint8_t address, std::uint8_t which) {
    const std::uint8_t pointer[] = {which};
    if (BusResult written = bus.write(address, pointer); !written) {
        return {written};
    }
    std::uint8_t value[1] = {};
    BusResult read = bus.read(address, value);
    return {read, value[0]};
}

}  // namespace

// The first write is 0x00: to a PCF8574 it is the port with every pin low, so E
// stays low under every wiring and the controller takes nothing.
Identified identifyBackpack(Bus& bus, std::uint8_t address) {
    const Register iodir = readRegister(bus, address, mcp::kIodir);
    if (!iodir.result) {
        return {iodir.result, {}};
    }
    if (iodir.value == 0) {
        return {{}, wire::Expander::pcf8574};
    }
    const Register iocon = readRegister(bus, address, mcp::kIocon);
    if (!iocon.result) {
        return {iocon.result, {}};
    }
    if (iocon.value & ~mcp::kIoconImplemented) {
        return {};
    }
    // SEQOP is what the set-up writes anyway: the pointer then stays put.
    const std::uint8_t seqop[] = {mcp::kIocon, mcp::kSeqop};
    if (BusResult written = bus.write(address, seqop); !written) {
        return {written, {}};
    }
    const Register back = readRegister(bus, address, mcp::kIocon);
    if (!back.result) {
        return {back.result, {}};
    }
    if (back.value != mcp::kSeqop) {
        return {};
    }
    return {{}, wire::Expander::mcp23008};
}

}  // namespace morvane
