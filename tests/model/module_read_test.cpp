// The module's read paths: the controller's busy flag, address counter and RAM
// reads, through a PCF8574's quasi-bidirectional pins and an MCP23008's
// registers, under each board's wiring.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lcdsim/model/module.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"
#include "wire/wiring.h"

namespace {

namespace mcp = wire::mcp23008;

// Drives a PCF8574 board through its wiring, as the library would.
class PcfDriver {
public:
    explicit PcfDriver(lcd::Module& module) : PcfDriver(module, module.board().wiring) {}
    PcfDriver(lcd::Module& module, wire::Wiring wiring) : module_(module), w_(wiring) {}

    void nibble(bool rs, std::uint8_t value) {
        module_.portWrite(w_.port(value, {.rs = rs}));
        module_.portWrite(w_.port(value, {.rs = rs, .enable = true}));
        module_.portWrite(w_.port(value, {.rs = rs}));
    }
    void write(bool rs, std::uint8_t value) {
        nibble(rs, value >> 4);
        nibble(rs, value & 0x0F);
    }
    // The three wake-ups, 4-bit mode, two lines.
    void initialise() {
        for (int i = 0; i < 3; ++i) {
            nibble(false, wire::hd44780::kWakeNibble);
        }
        nibble(false, wire::hd44780::kFourBitNibble);
        write(false, wire::hd44780::kFunctionSet | wire::hd44780::kTwoLines);
    }
    // One byte read in two nibbles with RW high.
    std::uint8_t read(bool rs) {
        std::uint8_t value = 0;
        module_.portWrite(w_.readPort({.rs = rs}));
        for (int half = 0; half < 2; ++half) {
            module_.portWrite(w_.readPort({.rs = rs, .enable = true}));
            value = static_cast<std::uint8_t>(value << 4 | w_.nibble(module_.portRead()));
            module_.portWrite(w_.readPort({.rs = rs}));
        }
        module_.portWrite(w_.port(0, {.rs = rs}));
        return value;
    }

private:
    lcd::Module& module_;
    wire::Wiring w_;
};

class PcfBoardReads : public ::testing::TestWithParam<wire::NamedBoard> {};

TEST_P(PcfBoardReads, BusyFlagCounterAndRamReadBack) {
    lcd::Module module({wire::Expander::pcf8574, GetParam().board.wiring});
    PcfDriver driver(module);
    driver.initialise();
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

INSTANTIATE_TEST_SUITE_P(Wirings, PcfBoardReads,
                         ::testing::Values(wire::kNamedBoards[0], wire::kNamedBoards[1],
                                           wire::kNamedBoards[2]),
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

// Streams port values into an MCP23008's OLAT in one transaction, as the library does.
std::vector<std::uint8_t> olatStream(const wire::Wiring& w, bool rs, std::uint8_t value) {
    std::vector<std::uint8_t> bytes{mcp::kOlat};
    for (const std::uint8_t nibble :
         {static_cast<std::uint8_t>(value >> 4), static_cast<std::uint8_t>(value & 0x0F)}) {
        bytes.push_back(w.port(nibble, {.rs = rs, .enable = true}));
        bytes.push_back(w.port(nibble, {.rs = rs}));
    }
    return bytes;
}

std::uint8_t readRegister(lcd::Module& module, std::uint8_t address) {
    const std::uint8_t pointer[] = {address};
    module.receive(pointer);
    return module.portRead();
}

TEST(Mcp23008Registers, PowerOnValuesAndSequentialReads) {
    lcd::Module module(wire::kNamedBoards[3].board);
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
    lcd::Module module(wire::kNamedBoards[3].board);
    const wire::Wiring& w = module.board().wiring;
    const std::uint8_t seqop[] = {mcp::kIocon, mcp::kSeqop};
    const std::uint8_t outputs[] = {mcp::kIodir, 0x01};
    module.receive(seqop);
    module.receive(outputs);
    EXPECT_EQ(readRegister(module, mcp::kIocon), mcp::kSeqop);
    // Every byte after the pointer goes to OLAT: a whole instruction in one write.
    for (const std::uint8_t value : {std::uint8_t{0x33}, std::uint8_t{0x32}}) {
        module.receive(olatStream(w, false, value));
    }
    module.receive(olatStream(w, false, 0x28));
    module.receive(olatStream(w, false, 0x0C));
    module.receive(olatStream(w, true, 'A'));
    EXPECT_TRUE(module.controller().fourBit());
    EXPECT_TRUE(module.controller().displayOn());
    EXPECT_EQ(module.controller().rows({16, 2})[0][0], 'A');
    EXPECT_EQ(module.mcp23008().reg(mcp::kOlat), w.port('A' & 0x0F, {.rs = true}));
    // GPIO reads the pins: outputs their latch, the input GP0 its pull-up (off: 0).
    EXPECT_EQ(readRegister(module, mcp::kGpio), w.port('A' & 0x0F, {.rs = true}));
    EXPECT_TRUE(module.backlight());
}

TEST(Mcp23008Registers, InputsReadTheirPullUpsInvertedByIpol) {
    lcd::Module module(wire::kNamedBoards[3].board);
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
        PcfDriver driver(*module, wire::kCommonWiring);
        driver.initialise();
        driver.write(false, wire::hd44780::kDisplayControl | wire::hd44780::kDisplayOn);
        driver.write(false, wire::hd44780::kClearDisplay);
        driver.write(true, 'A');
    }
    EXPECT_EQ(common.controller().rows({16, 2})[0][0], 'A');
    EXPECT_NE(dataLow.controller().rows({16, 2})[0][0], 'A');
}

}  // namespace
