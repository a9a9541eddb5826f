// Whether what answers at the address is a module of a kind the library drives,
// and which: each row a device on a bus in this process, what the check wrote
// and read ("w38 00": a write of 0x00 to 0x38; "r38 ff": a read that gave 0xFF;
// "-": nothing answered), and the kind it named.
#include "morvane/kinds/module_kinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "module_bus.h"

namespace {

using testing_support::ModuleBus;

struct IdentificationRow {
    const char* name;
    std::optional<wire::Board> module;  // at 0x38; empty: elsewhere (0x27)
    std::set<std::uint8_t> otherDevices;
    const char* transactions;
    const char* kind;  // nullptr: none the library drives
    morvane::BusStatus status = morvane::BusStatus::done;
};

void PrintTo(const IdentificationRow& c, std::ostream* os) {
    *os << c.name;
}

class ModuleIdentification : public ::testing::TestWithParam<IdentificationRow> {};

TEST_P(ModuleIdentification, WritesNothingButAnExpanderCouldTakeAndNamesIt) {
    const IdentificationRow& c = GetParam();
    ModuleBus bus(c.module ? 0x38 : 0x27, c.module.value_or(wire::Board{}), c.otherDevices);
    int taken = 0;  // what the controller took
    bus.module().controller().onWrite = [&](bool, std::uint8_t) { ++taken; };
    const morvane::Identification identified = morvane::identifyModule(bus, 0x38);
    EXPECT_EQ(testing_support::transcript(bus.transactions()), c.transactions);
    EXPECT_EQ(identified.kind ? identified.kind->name : "none", c.kind ? c.kind : "none");
    EXPECT_EQ(identified.result.status, c.status);
    // No pointer byte written raises E on a PCF8574 under any wiring.
    EXPECT_EQ(taken, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModuleIdentification,
    ::testing::Values(
        // Only pointer bytes are written, each a PCF8574's port with E low under
        // every wiring: the port all low reads back low at each of them.
        IdentificationRow{"Pcf8574",
                          wire::Board{},
                          {},
                          "w38 00\nr38 00 00 00 00 00 00 00 00\nw38 0a\nr38 0a 0a 0a 0a 0a 0a\n"
                          "w38 02\nr38 02",
                          "PCF8574"},
        // IODIR at its power-on 0xFF and the registers after it up to INTF, never
        // INTCAP or GPIO; OLAT rolls over to IODIR, which no MCP23017 does; IOCON
        // read, never written.
        IdentificationRow{"Mcp23008",
                          wire::kMcp23008Board,
                          {},
                          "w38 00\nr38 ff 00 00 00 00 00 00 00\nw38 0a\nr38 00 ff 00 00 00 00\n"
                          "w38 02\nr38 00\nw38 05\nr38 00",
                          "MCP23008"},
        // A device that reads 0xFF whatever is written (a sensor, an EEPROM's
        // neighbour): no chip's registers read so, and nothing but pointers is written.
        IdentificationRow{"NeitherExpander",
                          std::nullopt,
                          {0x38},
                          "w38 00\nr38 ff ff ff ff ff ff ff ff\nw38 0a\nr38 ff ff ff ff ff ff\n"
                          "w38 02\nr38 ff\nw38 05\nr38 ff\nw38 15\nr38 ff",
                          nullptr},
        IdentificationRow{"NothingAnswers",
                          std::nullopt,
                          {},
                          "w38 -\nw38 -\nw38 -",
                          nullptr,
                          morvane::BusStatus::noAnswer}),
    [](const ::testing::TestParamInfo<IdentificationRow>& info) { return info.param.name; });

}  // namespace
