// The link through a backpack's expander, on a bus in this process: what makes
// each board the controller's port, what one instruction and one character are
// on the wire, what the controller took from them, and whether the board can be
// read back.
#include "morvane/kinds/expander_link.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "module_bus.h"
#include "morvane/kinds/hd44780_controller.h"
#include "port_driver.h"

namespace {

using testing_support::ModuleBus;
using testing_support::PortDriver;
using testing_support::transcript;

struct LinkRow {
    const char* name;
    const char* board;
    const char* setUp;  // the transactions that make the board the port
    const char* sent;   // Set DDRAM address 0x05, then "A"; nullptr: not looked at
    bool reads;         // the controller can be read through it
};

void PrintTo(const LinkRow& r, std::ostream* os) {
    *os << r.name;
}

class ExpanderLinkRows : public ::testing::TestWithParam<LinkRow> {};

TEST_P(ExpanderLinkRows, CarriesWhatTheControllerTakes) {
    const LinkRow& r = GetParam();
    const wire::Board board = *wire::parseBoard(r.board).board;
    ModuleBus bus(0x38, board);
    morvane::ExpanderLink link(bus, 0x38, board);
    ASSERT_TRUE(link.setUp());
    EXPECT_EQ(transcript(bus.takeTransactions()), r.setUp);
    PortDriver(bus.module()).initialise();

    std::string taken;
    bus.module().controller().onWrite = [&](bool rs, std::uint8_t value) {
        char word[8];
        std::snprintf(word, sizeof word, "%s%c%02x", taken.empty() ? "" : " ", rs ? 'd' : 'i',
                      value);
        taken += word;
    };
    bus.takeTransactions();
    link.instruction(0x85);
    link.data('A');
    ASSERT_TRUE(link.flush());
    const auto sent = bus.takeTransactions();
    ASSERT_EQ(sent.size(), 1u) << transcript(sent);  // one transaction
    if (r.sent) {
        EXPECT_EQ(transcript(sent), r.sent);
    }
    EXPECT_EQ(taken, "i85 d41");
    EXPECT_EQ(bus.module().controller().rows({16, 2})[0], "     A          ");
    EXPECT_EQ(link.reader() != nullptr, r.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExpanderLinkRows,
    ::testing::Values(
        // Every byte the port: RS settles before E first rises, and again when it
        // changes; then each nibble is E high with its data, and E low (P0 RS,
        // P2 E, P3 the backlight, P4-P7 D4-D7).
        LinkRow{"Common", "common", "", "w38 88 8c 88 5c 58 49 4d 49 1d 19", true},
        LinkRow{"RsESwapped", "rs-e-swapped", "", nullptr, true},
        LinkRow{"DataLow", "data-low", "", nullptr, true},
        LinkRow{"NoRw", "rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3", "", nullptr, false},
        // IOCON.SEQOP, OLAT with E low and the backlight on, then GP1-GP7 outputs;
        // each transaction after names OLAT first (GP1 RS, GP2 E, GP3-GP6 D4-D7).
        LinkRow{"Mcp23008", "mcp23008", "w38 05 20\nw38 0a 80\nw38 00 01",
                "w38 0a c0 c4 c0 ac a8 a2 a6 a2 8e 8a", false}),
    [](const ::testing::TestParamInfo<LinkRow>& info) { return info.param.name; });

}  // namespace

namespace {

// A board wired for the controller's 8-bit interface (an MCP23017's port A on
// D0-D7, RS, RW and E on GPB7, GPB6 and GPB5): each byte one E pulse, and the
// initialisation leaves the controller on 8 bits, two lines, read back as written.
TEST(ExpanderLink, AnEightBitWiringSendsEachByteInOnePulse) {
    wire::Wiring eightBit{
        0x8000, 0x4000, 0x2000, {0x10, 0x20, 0x40, 0x80}, 0, true, {0x01, 0x02, 0x04, 0x08}};
    ASSERT_EQ(eightBit.interfaceWidth(), 8);
    EXPECT_EQ(eightBit.portFor(0xA5, {.rs = true}), 0x80A5);
    EXPECT_EQ(eightBit.dataLines(0x80A5), 0xA5);
    const wire::Board board{wire::Expander::mcp23017, eightBit};
    ModuleBus bus(0x20, board);
    morvane::ExpanderLink link(bus, 0x20, board);
    ASSERT_TRUE(link.setUp());
    ASSERT_TRUE(morvane::hd44780().initialise(link, false, morvane::Settings{},
                                              [&](auto) { return link.flush(); }));
    const lcd::Controller& controller = bus.module().controller();
    EXPECT_FALSE(controller.fourBit());
    EXPECT_TRUE(controller.twoLines());
    EXPECT_TRUE(controller.displayOn());

    bus.takeTransactions();
    link.instruction(0x85);
    ASSERT_TRUE(link.flush());
    // The lead (OLATA), then E high and E low with the whole byte on D0-D7 (RS
    // already low): two bytes a port value.
    EXPECT_EQ(transcript(bus.takeTransactions()), "w20 14 85 20 85 00");
    link.data('A');
    ASSERT_TRUE(link.flush());
    EXPECT_EQ(controller.rows({16, 2})[0], "     A          ");
    std::uint8_t status = 0;
    ASSERT_TRUE(link.reader()->read(false, status));
    ASSERT_TRUE(link.reader()->finish());
    EXPECT_EQ(status, 0x06);  // the counter, moved on by the character
}

}  // namespace
