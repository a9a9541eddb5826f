// Telling the expanders apart, as a table: each row a chip of lcdsim's model in
// a state its own software may leave it in, what the library's check takes it
// for, and that the check wrote nothing but lone register pointers (no register,
// no pin, no BANK changed), to a PCF8574 one pin flipped at a time and no E
// raised under any wiring, the port left as found, and read no INTCAP or GPIO
// after a pointer.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <vector>

#include "lcdsim/model/module.h"
#include "module_bus.h"
#include "morvane/kinds/chip_identity.h"
#include "morvane/kinds/module_kinds.h"
#include "wire/mcp23008.h"
#include "wire/mcp23017.h"
#include "wire/wiring.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace mcp8 = wire::mcp23008;
namespace mcp17 = wire::mcp23017;

enum class Taken { nothing, pcf8574, mcp23008, mcp23017Bank0, mcp23017Bank1, pcf8575 };

struct Row {
    const char* name;
    wire::Board board;
    std::vector<Bytes> state;  // what the chip's own software wrote
    Taken taken;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

const wire::Board kPcf{wire::Expander::pcf8574, wire::kCommonWiring};
const wire::Board kMcp17{wire::kMcp23017PlateBoard};

const Row kRows[] = {
    {"pcf8574_common", kPcf, {}, Taken::pcf8574},
    {"pcf8574_rs_e_swapped",
     {wire::Expander::pcf8574, wire::kRsESwappedWiring},
     {},
     Taken::pcf8574},
    {"pcf8574_data_low", {wire::Expander::pcf8574, wire::kDataLowWiring}, {}, Taken::pcf8574},
    {"pcf8574_port_left_high", kPcf, {{0xFF}}, Taken::pcf8574},
    // A PCF8575 backpack: at power-on E, RW and RS are high, and the controller
    // drives its data register on P00-P07; as this library leaves it, E and RW low.
    {"pcf8575_power_on", wire::kPcf8575Board, {}, Taken::pcf8575},
    {"pcf8575_as_left", wire::kPcf8575Board, {{0x48, 0xF9, 0x48, 0xF8}}, Taken::pcf8575},
    // Its P14-P17 pulled low: no backpack's.
    {"pcf8575_unwired_pins_low", wire::kPcf8575Board, {{0x48, 0x08}}, Taken::nothing},
    {"mcp23008_power_on", wire::kMcp23008Board, {}, Taken::mcp23008},
    {"mcp23008_seqop", wire::kMcp23008Board, {{mcp8::kIocon, mcp8::kSeqop}}, Taken::mcp23008},
    {"mcp23008_iodir_0_relays_on",
     wire::kMcp23008Board,
     {{mcp8::kIodir, 0x00}, {mcp8::kOlat, 0x81}},
     Taken::mcp23008},
    {"mcp23008_iodir_0_relays_on_seqop",
     wire::kMcp23008Board,
     {{mcp8::kIocon, mcp8::kSeqop}, {mcp8::kIodir, 0x00}, {mcp8::kOlat, 0x0C}},
     Taken::mcp23008},
    {"mcp23008_pull_ups", wire::kMcp23008Board, {{mcp8::kGppu, 0xFF}}, Taken::mcp23008},
    {"mcp23008_as_this_library_leaves_it",
     wire::kMcp23008Board,
     {{mcp8::kIocon, mcp8::kSeqop}, {mcp8::kOlat, 0x80}, {mcp8::kIodir, 0x01}},
     Taken::mcp23008},
    // Every register 0: nothing tells it from a PCF8574 whose P1 is held low.
    {"mcp23008_all_zero", wire::kMcp23008Board, {{mcp8::kIodir, 0x00}}, Taken::nothing},
    // The one state no harmless read tells from a PCF8574 backpack (libmorvane(3)):
    // byte mode, every pin an output, GPINTEN and OLAT as a PCF8574's pins read.
    {"mcp23008_mimicking_a_pcf8574",
     wire::kMcp23008Board,
     {{mcp8::kIocon, mcp8::kSeqop},
      {mcp8::kIodir, 0x00},
      {mcp8::kGpinten, 0x02},
      {mcp8::kOlat, 0x0A}},
     Taken::pcf8574},
    {"mcp23017_power_on", kMcp17, {}, Taken::mcp23017Bank0},
    {"mcp23017_seqop", kMcp17, {{mcp17::kIoconBank0, mcp17::kSeqop}}, Taken::mcp23017Bank0},
    {"mcp23017_iodir_0_relays_on",
     kMcp17,
     {{mcp17::kIodirA, 0x00, 0x00}, {mcp17::kOlatA, 0x05, 0x30}, {mcp17::kIoconBank0, 0x04}},
     Taken::mcp23017Bank0},
    // The registers the check may read all 0 (OLAT lies past GPIO): left alone.
    {"mcp23017_iodir_0_the_rest_0",
     kMcp17,
     {{mcp17::kIodirA, 0x00, 0x00}, {mcp17::kOlatA, 0x05, 0x30}},
     Taken::nothing},
    {"mcp23017_iodir_0_seqop",
     kMcp17,
     {{mcp17::kIoconBank0, mcp17::kSeqop}, {mcp17::kIodirA, 0x00, 0x00}},
     Taken::mcp23017Bank0},
    {"mcp23017_all_zero", kMcp17, {{mcp17::kIodirA, 0x00, 0x00}}, Taken::nothing},
    {"mcp23017_pull_ups", kMcp17, {{mcp17::kGppuA, 0xFF, 0xFF}}, Taken::mcp23017Bank0},
    {"mcp23017_bank1", kMcp17, {{mcp17::kIoconBank0, mcp17::kBank}}, Taken::mcp23017Bank1},
    {"mcp23017_bank1_seqop",
     kMcp17,
     {{mcp17::kIoconBank0, mcp17::kBank | mcp17::kSeqop}},
     Taken::mcp23017Bank1},
    {"mcp23017_bank1_iodir_0",
     kMcp17,
     {{mcp17::kIodirA, 0x00, 0x00}, {mcp17::kIoconBank0, mcp17::kBank}},
     Taken::mcp23017Bank1},
    {"plate_as_its_software_leaves_it",
     kMcp17,
     {{mcp17::kIodirA, 0x1F, 0x00}, {mcp17::kGppuA, 0x1F}, {mcp17::kOlatA, 0x00, 0x9A}},
     Taken::mcp23017Bank0},
    // What the MCP23008's set-up used to do to a plate: IOCON 0xFA, BANK=1.
    {"plate_as_the_old_check_left_it",
     kMcp17,
     {{0x05, 0x20}, {mcp17::kOlatA, 0x00, 0x00}, {mcp17::kIodirA, 0x01}, {0x0A, 0xFA}},
     Taken::mcp23017Bank1},
};

Taken takenFor(const morvane::Identification& identified) {
    if (!identified.kind) {
        return Taken::nothing;
    }
    switch (*identified.kind->expander) {
        case wire::Expander::pcf8574:
            return Taken::pcf8574;
        case wire::Expander::mcp23008:
            return Taken::mcp23008;
        case wire::Expander::mcp23017:
            return identified.bank1 ? Taken::mcp23017Bank1 : Taken::mcp23017Bank0;
        case wire::Expander::pcf8575:
            return Taken::pcf8575;
    }
    return Taken::nothing;
}

// Every register of the module's expander, to compare before and after.
Bytes registers(const lcd::Module& module) {
    Bytes all;
    if (module.board().expander == wire::Expander::mcp23008) {
        for (std::uint8_t address = 0; address < mcp8::kRegisterCount; ++address) {
            all.push_back(module.mcp23008().reg(address));
        }
    } else if (module.board().expander == wire::Expander::mcp23017) {
        for (int kind = 0; kind < mcp17::kKindCount; ++kind) {
            for (const auto port : {mcp17::Port::a, mcp17::Port::b}) {
                all.push_back(module.mcp23017().reg(static_cast<mcp17::Kind>(kind), port));
            }
        }
    }
    return all;
}

int interruptClearingReads(const lcd::Module& module) {
    switch (module.board().expander) {
        case wire::Expander::mcp23008:
            return module.mcp23008().interruptClearingReads();
        case wire::Expander::mcp23017:
            return module.mcp23017().interruptClearingReads();
        case wire::Expander::pcf8574:
        case wire::Expander::pcf8575:
            break;
    }
    return 0;
}

class TellingApart : public ::testing::TestWithParam<Row> {};

TEST_P(TellingApart, TakenForWhatItIsWithNothingWritten) {
    const Row& row = GetParam();
    testing_support::ModuleBus bus(0x20, row.board);
    lcd::Module& module = bus.module();
    for (const Bytes& transaction : row.state) {
        module.receive(transaction);
    }
    const Bytes before = registers(module);
    const std::uint8_t found = module.portRead();
    // Only the first reads, from wherever the chip's pointer was left, may
    // reach INTCAP or GPIO: every read after a pointer keeps clear of them.
    int clearedUnpointed = 0;
    bool anyWritten = false;
    bus.beforeEach = [&](const testing_support::Transaction& t) {
        if (!t.read && !anyWritten) {
            anyWritten = true;
            clearedUnpointed = interruptClearingReads(module);
        }
    };
    const morvane::Identification identified = morvane::identifyModule(bus, 0x20);
    ASSERT_TRUE(identified.result);
    EXPECT_EQ(takenFor(identified), row.taken);
    EXPECT_EQ(registers(module), before) << "a register was written";
    EXPECT_EQ(interruptClearingReads(module), clearedUnpointed);
    const wire::PinMask anyE =
        wire::kCommonWiring.enable | wire::kRsESwappedWiring.enable | wire::kDataLowWiring.enable;
    for (const Bytes& written : bus.writes[0x20]) {
        ASSERT_EQ(written.size(), 1u) << "more than a pointer";
        if (row.board.expander == wire::Expander::pcf8574) {
            EXPECT_LE(std::popcount(static_cast<unsigned>(written[0] ^ found)), 1)
                << "more than one pin moved by " << int(written[0]);
            EXPECT_FALSE(written[0] & ~found & anyE) << "E raised by " << int(written[0]);
        }
    }
    if (row.board.expander == wire::Expander::pcf8574) {
        EXPECT_EQ(module.portRead(), found) << "the port not put back";
    }
}

INSTANTIATE_TEST_SUITE_P(States, TellingApart, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The port check's one flip, as the byte a chip gave and its address decide
// it: a pin that reads high lowered (RW and the data pins before a pin that is
// E under some wiring), a byte a command chip there takes as a command avoided.
struct FlipRow {
    const char* name;
    std::uint8_t address;
    std::uint8_t asLeft;
    std::uint8_t flipped;
};

void PrintTo(const FlipRow& row, std::ostream* os) {
    *os << row.name;
}

class PortFlips : public ::testing::TestWithParam<FlipRow> {};

TEST_P(PortFlips, FlipOnePinThatNoCommandChipThereTakes) {
    const FlipRow& row = GetParam();
    const morvane::PortFlip flip = morvane::portFlip(row.asLeft, row.address);
    EXPECT_EQ(int(flip.flipped), int(row.flipped));
    EXPECT_EQ(flip.pin, row.asLeft ^ flip.flipped);
    EXPECT_EQ(std::popcount(flip.pin), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PortFlips,
    ::testing::Values(FlipRow{"relays_off_rw_lowered", 0x20, 0xFF, 0xFD},
                      // P2 lowered would point at INTCAPA: P4, E under data-low, lowered.
                      FlipRow{"only_e_pins_high", 0x27, 0x14, 0x04},
                      FlipRow{"all_low_rw_raised", 0x3F, 0x00, 0x02},
                      // A VEML6070 at 0x38 takes the byte as its command: bit 0 clear, or
                      // it shuts down.
                      FlipRow{"veml6070_not_shut_down", 0x38, 0xFF, 0xFE},
                      FlipRow{"veml6070_from_power_on_reads", 0x38, 0x2F, 0x2E},
                      // A BH1750 at 0x23: neither Power Down, Power On nor a measurement mode.
                      FlipRow{"bh1750_not_powered_down", 0x23, 0x01, 0x03},
                      FlipRow{"bh1750_mode_kept", 0x23, 0x11, 0x31},
                      // A TSL2561 at 0x39 takes a byte with bit 7 as a command.
                      FlipRow{"tsl2561_no_command", 0x39, 0xFF, 0x7F},
                      // An MCP chip's INTCAP and GPIO, a PCA9554's input port: no pointer
                      // whose read clears an interrupt.
                      FlipRow{"mcp_gpio_avoided", 0x20, 0x13, 0x03},
                      FlipRow{"pca9554_input_avoided", 0x27, 0x01, 0x03},
                      // Every flip some chip's command: one that leaves a pin high, never 0x00.
                      FlipRow{"never_every_pin_low", 0x38, 0x01, 0x03}),
    [](const auto& info) { return std::string(info.param.name); });
