// Whether what answers at the address is a backpack's expander, and which: each
// row a device on a bus in this process, what the check wrote and read ("w38 00":
// a write of 0x00 to 0x38; "r38 ff": a read that gave 0xFF; "-": nothing
// answered), and what it concluded.
#include "morvane/backpack_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "module_bus.h"

namespace {

using testing_support::ModuleBus;

struct BackpackCase {
    const char* name;
    std::optional<wire::Board> module;  // at 0x38; empty: elsewhere (0x27)
    std::set<std::uint8_t> otherDevices;
    const char* transactions;
    std::optional<wire::Expander> expander;
    morvane::BusStatus status = morvane::BusStatus::done;
};

void PrintTo(const BackpackCase& c, std::ostream* os) {
    *os << c.name;
}

class BackpackCheck : public ::testing::TestWithParam<BackpackCase> {};

TEST_P(BackpackCheck, WritesNothingButAnExpanderCouldTakeAndNamesIt) {
    const BackpackCase& c = GetParam();
    ModuleBus bus(c.module ? 0x38 : 0x27, c.module.value_or(wire::Board{}), c.otherDevices);
    int taken = 0;  // what the controller took
    bus.module().controller().onWrite = [&](bool, std::uint8_t) { ++taken; };
    const morvane::Identified identified = morvane::identifyBackpack(bus, 0x38);
    EXPECT_EQ(testing_support::transcript(bus.transactions()), c.transactions);
    EXPECT_EQ(identified.expander, c.expander);
    EXPECT_EQ(identified.result.status, c.status);
    // A PCF8574's port written 0x00 raises no E under any wiring.
    EXPECT_EQ(taken, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BackpackCheck,
    ::testing::Values(
        // IODIR's address is the port all low, read back low.
        BackpackCase{"Pcf8574", wire::Board{}, {}, "w38 00\nr38 00", wire::Expander::pcf8574},
        // IODIR at its power-on 0xFF, IOCON's unimplemented bits 0, IOCON written
        // with SEQOP reading back so.
        BackpackCase{"Mcp23008",
                     wire::kMcp23008Board,
                     {},
                     "w38 00\nr38 ff\nw38 05\nr38 00\nw38 05 20\nw38 05\nr38 20",
                     wire::Expander::mcp23008},
        // A device that reads 0xFF whatever is written (a sensor, an EEPROM's
        // neighbour): IOCON's unimplemented bits are set, and nothing more is written.
        BackpackCase{"NeitherExpander",
                     std::nullopt,
                     {0x38},
                     "w38 00\nr38 ff\nw38 05\nr38 ff",
                     std::nullopt},
        BackpackCase{"NothingAnswers",
                     std::nullopt,
                     {},
                     "w38 -",
                     std::nullopt,
                     morvane::BusStatus::noAnswer}),
    [](const ::testing::TestParamInfo<BackpackCase>& info) { return info.param.name; });

}  // namespace
