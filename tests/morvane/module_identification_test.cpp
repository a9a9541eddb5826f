// Whether what answers at the address is a module of a kind the library drives,
// and which: each row a device on a bus in this process, what the check wrote
// and read ("w38 00": a write of 0x00 to 0x38; "r38 ff": a read that gave 0xFF;
// "-": nothing answered), and the kind it named.
#include "morvane/kinds/module_kinds.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "module_bus.h"
#include "odd_chips.h"
#include "wire/address.h"

namespace {

using testing_support::ModuleBus;

struct IdentificationRow {
    const char* name;
    std::optional<wire::Board> module;  // at address; empty: elsewhere (0x50)
    std::set<std::uint8_t> otherDevices;
    const char* transactions;
    const char* kind;  // nullptr: none the library drives
    morvane::BusStatus status = morvane::BusStatus::done;
    std::uint8_t address = 0x38;
};

void PrintTo(const IdentificationRow& c, std::ostream* os) {
    *os << c.name;
}

class ModuleIdentification : public ::testing::TestWithParam<IdentificationRow> {};

TEST_P(ModuleIdentification, WritesNothingButAnExpanderCouldTakeAndNamesIt) {
    const IdentificationRow& c = GetParam();
    ModuleBus bus(c.module ? c.address : 0x50, c.module.value_or(wire::Board{}), c.otherDevices);
    int taken = 0;  // what the controller took
    bus.module().controller().onWrite = [&](bool, std::uint8_t) { ++taken; };
    const morvane::Identification identified = morvane::identifyModule(bus, c.address);
    EXPECT_EQ(testing_support::transcript(bus.transactions()), c.transactions);
    EXPECT_EQ(identified.kind ? identified.kind->name : "none", c.kind ? c.kind : "none");
    EXPECT_EQ(identified.result.status, c.status);
    // No pointer byte written raises E on a PCF8574 under any wiring.
    EXPECT_EQ(taken, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ModuleIdentification,
    ::testing::Values(
        // First a read alone: a PCF8574's pins, one byte repeated (the
        // controller, read since power-on, drives D4, D6 and D7 low). Then the
        // port as read with one pin lowered (P0: what a VEML6070 at 0x38 would
        // take for its shutdown bit stays clear), which reads back low (RS low:
        // the controller drives its busy flag and counter instead), and the
        // port as read again, the pin back high.
        IdentificationRow{
            "Pcf8574", wire::Board{}, {}, "r38 2f 2f\nw38 2e\nr38 0e\nw38 2f\nr38 2f", "PCF8574"},
        // The read alone gives IODIR and IPOL, which differ: read on, the
        // registers roll over after OLAT as an MCP23008's do. Then IODIR at its
        // power-on 0xFF and the registers after it up to INTF, never INTCAP or
        // GPIO; OLAT rolls over to IODIR, which no MCP23017 does; IOCON read,
        // never written.
        IdentificationRow{"Mcp23008",
                          wire::kMcp23008Board,
                          {},
                          "r20 ff 00\n"
                          "r20 00 00 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 00 00 00 00 ff 00\n"
                          "w20 00\nr20 ff 00 00 00 00 00 00 00\nw20 0a\nr20 00 ff 00 00 00 00\n"
                          "w20 02\nr20 00\nw20 05\nr20 00",
                          "MCP23008",
                          morvane::BusStatus::done,
                          0x20},
        // A device that reads 0xFF whatever is written (a sensor, an EEPROM's
        // neighbour): the pin lowered does not follow, so it is no port, and
        // outside 0x20-0x27 nothing more is written (nor the byte put back: it
        // would be a second command).
        IdentificationRow{
            "NeitherExpander", std::nullopt, {0x38}, "r38 ff ff\nw38 fe\nr38 ff", nullptr},
        // At 0x20-0x27 an MCP chip may answer too: once no port, lone
        // pointers, and its IOCON is looked at.
        IdentificationRow{"NeitherExpanderAtAnMcpAddress",
                          std::nullopt,
                          {0x20},
                          "r20 ff ff\nw20 fd\nr20 ff\nw20 00\nr20 ff ff ff ff ff ff ff ff\nw20 0a\n"
                          "r20 ff ff ff ff ff ff\nw20 02\nr20 ff\nw20 05\nr20 ff\nw20 15\nr20 ff",
                          nullptr,
                          morvane::BusStatus::done,
                          0x20},
        IdentificationRow{
            "NothingAnswers", std::nullopt, {}, "r38 -", nullptr, morvane::BusStatus::noAnswer}),
    [](const ::testing::TestParamInfo<IdentificationRow>& info) { return info.param.name; });

// Chips that are no expander, beside no module: none is taken for one, none
// has a register written (only lone pointer bytes), and a chip whose first
// reads fit no expander is written nothing at all.
struct OddChipRow {
    std::string name;
    std::uint8_t address;
    std::function<std::unique_ptr<testing_support::KeptWrites>()> chip;
    const char* kind = nullptr;  // what it is taken for; nullptr: nothing
    bool nothingWritten = false;
};

void PrintTo(const OddChipRow& r, std::ostream* os) {
    *os << r.name;
}

std::vector<OddChipRow> oddChipRows() {
    using testing_support::ConstantChip;
    using testing_support::RegisterChip;
    const std::map<std::uint8_t, std::uint8_t> noAutoIncrement{{0x00, 0x55}, {0x05, 0x24}};
    std::vector<OddChipRow> rows{
        // Outside 0x20-0x27 no MCP chip answers: only a PCF8574A can be there.
        {"register_chip_without_auto_increment_at_0x3b", 0x3B,
         [=] { return std::make_unique<RegisterChip>(0x3B, 16, noAutoIncrement, false); }},
        // Where an MCP23008 may be, it reads as one in byte mode with IODIR 0x55
        // (the search then leaves it alone for its outputs).
        {"register_chip_without_auto_increment_at_0x23", 0x23,
         [=] { return std::make_unique<RegisterChip>(0x23, 16, noAutoIncrement, false); },
         "MCP23008"},
        {"sx1509_at_power_on_at_0x3f", 0x3F, [] { return testing_support::sx1509(0x3F); }},
        {"bh1750_at_0x23", 0x23, [] { return std::make_unique<testing_support::Bh1750>(); },
         nullptr, true},
    };
    // Reads that ignore the pointer: once every even value 0x02-0x3E was taken
    // for an MCP23008 and 0x40-0xA0 for an MCP23017.
    for (const std::uint8_t value : {0x00, 0x02, 0x20, 0x3E, 0x40, 0x80, 0xA0, 0xFE, 0xFF}) {
        for (const std::uint8_t address : {0x20, 0x27, 0x38, 0x3B}) {
            rows.push_back({"constant_" + wire::hex(value) + "_at_" + wire::hex(address), address,
                            [=] { return std::make_unique<ConstantChip>(address, value); }});
        }
    }
    return rows;
}

class OddChips : public ::testing::TestWithParam<OddChipRow> {};

TEST_P(OddChips, AreNoExpanderAndHaveNoRegisterWritten) {
    const OddChipRow& r = GetParam();
    ModuleBus bus(0x50);
    std::unique_ptr<testing_support::KeptWrites> owned = r.chip();
    testing_support::KeptWrites& chip = *owned;
    bus.addDevice(std::move(owned));
    const morvane::Identification identified = morvane::identifyModule(bus, r.address);
    ASSERT_TRUE(identified.result);
    EXPECT_EQ(identified.kind ? identified.kind->name : "none", r.kind ? r.kind : "none");
    for (const testing_support::Bytes& written : chip.writes) {
        EXPECT_EQ(written.size(), 1u) << "a register written";
    }
    if (r.nothingWritten) {
        EXPECT_TRUE(identified.nothingWritten);
        EXPECT_TRUE(chip.writes.empty()) << testing_support::transcript(bus.transactions());
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, OddChips, ::testing::ValuesIn(oddChipRows()),
                         [](const auto& info) { return info.param.name; });

// The light sensor keeps measuring for another program: it is looked at twice,
// reads alone, and given nothing.
TEST(OddChips, ABh1750IsNeitherPoweredDownNorGivenAnyCommand) {
    ModuleBus bus(0x50);
    auto owned = std::make_unique<testing_support::Bh1750>();
    testing_support::Bh1750& sensor = *owned;
    bus.addDevice(std::move(owned));
    const morvane::Identification identified = morvane::identifyModule(bus, 0x23);
    EXPECT_FALSE(identified.kind);
    EXPECT_EQ(testing_support::transcript(bus.transactions()),
              "r23 01 2c\nr23 01 2c ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n"
              "r23 01 2c\nr23 01 2c ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff");
    EXPECT_TRUE(sensor.measuring());
}

}  // namespace
