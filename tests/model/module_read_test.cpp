// The module's read paths: the controller's busy flag, address counter and RAM
// reads, through a PCF8574's quasi-bidirectional pins and an MCP23008's
// registers, under each board's wiring.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lcdsim/model/module.h"
#include "port_driver.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"
#include "wire/wiring.h"

namespace {

namespace mcp = wire::mcp23008;
using testing_support::PortDriver;

// Every named board with a PCF8574, the boards whose controller can be read.
std::vector<wire::NamedBoard> pcfBoards() {
    std::vector<wire::NamedBoard> boards;
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        if (named.board.expander == wire::Expander::pcf8574) {
            boards.push_back(named);
        }
    }
    return boards;
}

class PcfBoardReads : public ::testing::TestWithParam<wire::NamedBoard> {};

TEST_P(PcfBoardReads, BusyFlagCounterAndRamReadBack) {
    lcd::Module module({wire::Expander::pcf8574, GetParam().board.wiring});
    PortDriver driver(module);
    driver.startFourBit();
    driver.write(false, wire::hd44780::kSetDdramAddress | 0x40);
    driver.write(true, 'H');
    driver.write(true, 'i');
    // Busy flag clear (the model completes at once), counter after the text.
    EXPECT_EQ(driver.read(false), 0x42);
    driver.write(false, wire::hd44780::kSetDdramAddress | 0x40);
    // A data read gives the RAM at the counter and moves the counter on.
    EXPECT_EQ(driver.read(true), 'H');
    EXPECT_EQ(driver.read(true), 'i');
    EXPECT_EQ(driver.read(false), 0x42);
    // Reads write nothing: the glass still holds the text.
    EXPECT_EQ(module.controller().rows({16, 2})[1].substr(0, 2), "Hi");
}

INSTANTIATE_TEST_SUITE_P(Wirings, PcfBoardReads, ::testing::ValuesIn(pcfBoards()),
                         [](const auto& info) {
                             std::string name(info.param.name);
                             std::erase(name, '-');
                             return name;
                         });

TEST(Pcf8574Pins, ReadTheLatchAndWhatDrivesThePinsWrittenHigh) {
    lcd::Module module;  // common wiring
    const wire::Wiring& w = module.board().wiring;
    // After power-on every pin is high: RS, RW and E too, so the controller is
    // being read, and drives the high nibble of the space at DDRAM 0 on D7-D4.
    EXPECT_EQ(module.portRead(), 0x2F);
    // A pin written 0 reads 0 whatever drives it; RW low, the pins read the latch.
    module.portWrite(0x5A);
    EXPECT_EQ(module.portRead(), 0x5A);
    // D4-D7 written low read low even while the controller drives them.
    module.portWrite(static_cast<std::uint8_t>(w.rw | w.enable));
    EXPECT_EQ(module.portRead(), w.rw | w.enable);
}

TEST(Pcf8574Pins, AReadInEightBitModeDoesNotDisturbTheText) {
    lcd::Module module;
    module.portWrite(0x00);  // E falls with RW high: a read ends, the counter moves
    EXPECT_EQ(module.controller().cursor({16, 2}).column, 1);
    EXPECT_EQ(module.controller().rows({16, 2})[0], std::string(16, ' '));
}

std::uint8_t readRegister(lcd::Module& module, std::uint8_t address) {
    const std::uint8_t pointer[] = {address};
    module.receive(pointer);
    return module.portRead();
}

TEST(Mcp23008Registers, PowerOnValuesAndSequentialReads) {
    lcd::Module module(wire::kMcp23008Board);
    // IODIR is 0xFF at power-on, every other register 0; with SEQOP clear a
    // read walks the registers and wraps from OLAT to IODIR.
    const std::uint8_t pointer[] = {mcp::kIodir};
    module.receive(pointer);
    std::vector<std::uint8_t> all;
    for (int i = 0; i < mcp::kRegisterCount + 1; ++i) {
        all.push_back(module.portRead());
    }
    EXPECT_EQ(all, (std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
}

TEST(Mcp23008Registers, SeqopHoldsThePointerAndOlatDrivesTheOutputs) {
    lcd::Module module(wire::kMcp23008Board);
    const wire::Wiring& w = module.board().wiring;
    const std::uint8_t seqop[] = {mcp::kIocon, mcp::kSeqop};
    const std::uint8_t outputs[] = {mcp::kIodir, 0x01};
    module.receive(seqop);
    module.receive(outputs);
    EXPECT_EQ(readRegister(module, mcp::kIocon), mcp::kSeqop);
    // Every byte after the pointer goes to OLAT: a whole instruction in one write.
    PortDriver driver(module);
    for (const std::uint8_t value : {std::uint8_t{0x33}, std::uint8_t{0x32}}) {
        driver.write(false, value);
    }
    driver.write(false, 0x28);
    driver.write(false, 0x0C);
    driver.write(true, 'A');
    EXPECT_TRUE(module.controller().fourBit());
    EXPECT_TRUE(module.controller().displayOn());
    EXPECT_EQ(module.controller().rows({16, 2})[0][0], 'A');
    EXPECT_EQ(module.mcp23008().reg(mcp::kOlat), w.port('A' & 0x0F, {.rs = true}));
    // GPIO reads the pins: outputs their latch, the input GP0 its pull-up (off: 0).
    EXPECT_EQ(readRegister(module, mcp::kGpio), w.port('A' & 0x0F, {.rs = true}));
    EXPECT_TRUE(module.backlight());
}

TEST(Mcp23008Registers, InputsReadTheirPullUpsInvertedByIpol) {
    lcd::Module module(wire::kMcp23008Board);
    const std::uint8_t pullUps[] = {mcp::kGppu, 0x81};
    const std::uint8_t invert[] = {mcp::kIpol, 0x01};
    module.receive(pullUps);
    module.receive(invert);
    EXPECT_EQ(readRegister(module, mcp::kGpio), 0x80);
    // INTF and INTCAP are read-only.
    const std::uint8_t intcap[] = {mcp::kIntcap, 0x55};
    module.receive(intcap);
    EXPECT_EQ(readRegister(module, mcp::kIntcap), 0x00);
}

TEST(BoardMismatch, BytesForAnotherWiringDoNotShowTheText) {
    // The common wiring's stream on a data-low board, and on its own board.
    lcd::Module dataLow({wire::Expander::pcf8574, wire::kDataLowWiring});
    lcd::Module common;
    for (lcd::Module* module : {&dataLow, &common}) {
        PortDriver driver(*module, wire::kCommonWiring);
        driver.startFourBit();
        driver.write(false, wire::hd44780::kDisplayControl | wire::hd44780::kDisplayOn);
        driver.write(false, wire::hd44780::kClearDisplay);
        driver.write(true, 'A');
    }
    EXPECT_EQ(common.controller().rows({16, 2})[0][0], 'A');
    EXPECT_NE(dataLow.controller().rows({16, 2})[0][0], 'A');
}

}  // namespace
