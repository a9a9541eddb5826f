// The MCP23017 as its datasheet tells it: the two register maps and IOCON at
// both of its places, the pointer in sequential and byte mode, pins reading
// their pull-ups and what drives them; and the RGB plate's display, backlight
// and buttons through it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lcdsim/model/mcp23017.h"
#include "lcdsim/model/module.h"
#include "port_driver.h"
#include "wire/mcp23017.h"
#include "wire/plate.h"
#include "wire/wiring.h"

namespace {

using namespace wire::mcp23017;
using Bytes = std::vector<std::uint8_t>;

// Writes a transaction, then reads count bytes from where it left the pointer.
Bytes transact(lcd::Mcp23017& chip, const Bytes& written, int count, wire::PinMask driven = 0,
               wire::PinMask drivenMask = 0) {
    chip.write(written);
    Bytes read;
    for (int i = 0; i < count; ++i) {
        read.push_back(chip.read(driven, drivenMask));
    }
    return read;
}

TEST(Mcp23017Registers, PowerOnMapWalksEveryPairAndRollsOver) {
    lcd::Mcp23017 chip;
    EXPECT_FALSE(chip.bank1());
    // IODIRA and IODIRB 0xFF, every other register 0; after OLATB (0x15) the
    // pointer rolls over to IODIRA.
    Bytes expected(kLastBank0Address + 1, 0x00);
    expected[kIodirA] = expected[kIodirB] = 0xFF;
    expected.push_back(0xFF);
    EXPECT_EQ(transact(chip, {0x00}, kLastBank0Address + 2), expected);
    // An address past the map holds nothing.
    chip.write(Bytes{0x16, 0x55});
    EXPECT_EQ(transact(chip, {0x16}, 1), Bytes{0x00});
}

TEST(Mcp23017Registers, IoconAnswersAtBothPlacesAndBitZeroReadsZero) {
    lcd::Mcp23017 chip;
    chip.write(Bytes{kIoconBank0B, 0x0B});
    EXPECT_EQ(transact(chip, {kIoconBank0}, 2), (Bytes{0x0A, 0x0A}));
    // 0x05 is GPINTENB in this map, a register of its own.
    EXPECT_EQ(transact(chip, {0x05}, 1), Bytes{0x00});
    EXPECT_EQ(chip.reg(Kind::iocon, Port::b), 0x0A);
}

TEST(Mcp23017Registers, ByteModeTogglesBetweenAPairsRegistersInBank0) {
    lcd::Mcp23017 chip;
    chip.write(Bytes{kIoconBank0, kSeqop});
    // Reads from IODIRA alternate with IODIRB instead of stepping on to IPOLA.
    chip.write(Bytes{kIodirB, 0x0F});
    EXPECT_EQ(transact(chip, {kIodirA}, 4), (Bytes{0xFF, 0x0F, 0xFF, 0x0F}));
    // A write's bytes alternate too: OLATA, OLATB, OLATA.
    chip.write(Bytes{kOlatA, 0x11, 0x22, 0x33});
    EXPECT_EQ(chip.reg(Kind::olat, Port::a), 0x33);
    EXPECT_EQ(chip.reg(Kind::olat, Port::b), 0x22);
    // Either register of the pair may start it; IOCON's two places read alike.
    EXPECT_EQ(transact(chip, {kOlatB}, 3), (Bytes{0x22, 0x33, 0x22}));
    EXPECT_EQ(transact(chip, {kIoconBank0}, 3), (Bytes{kSeqop, kSeqop, kSeqop}));
}

TEST(Mcp23017Registers, Bank1RemapsAtOnceAndIoconAnswersAt0x05And0x15) {
    lcd::Mcp23017 chip;
    chip.write(Bytes{kIodirB, 0x3C});
    chip.write(Bytes{kOlatB, 0x81});
    chip.write(Bytes{kIoconBank0, kBank});
    EXPECT_TRUE(chip.bank1());
    // Port A at 0x00-0x0A in the MCP23008's order, port B at 0x10-0x1A.
    EXPECT_EQ(transact(chip, {kIoconBank1}, 1), Bytes{kBank});
    EXPECT_EQ(transact(chip, {kIoconBank1B}, 1), Bytes{kBank});
    EXPECT_EQ(transact(chip, {bank1Address(Kind::iodir, Port::b)}, 1), Bytes{0x3C});
    EXPECT_EQ(transact(chip, {bank1Address(Kind::olat, Port::b)}, 1), Bytes{0x81});
    // 0x0A is OLATA now; sequential reads from IODIRA step through port A.
    EXPECT_EQ(transact(chip, {0x00}, 3), (Bytes{0xFF, 0x00, 0x00}));
    // Byte mode in BANK=1 holds the pointer on one register.
    chip.write(Bytes{kIoconBank1, kBank | kSeqop});
    EXPECT_EQ(transact(chip, {bank1Address(Kind::iodir, Port::b)}, 3), (Bytes{0x3C, 0x3C, 0x3C}));
    // IOCON at 0x05 written 0: BANK=0 again, the old map at once.
    chip.write(Bytes{kIoconBank1, 0x00});
    EXPECT_FALSE(chip.bank1());
    EXPECT_EQ(transact(chip, {kIodirA}, 2), (Bytes{0xFF, 0x3C}));
}

TEST(Mcp23017Pins, InputsReadPullUpsAndDriversOutputsTheirLatch) {
    lcd::Mcp23017 chip;
    // Port A: GPA0-GPA4 inputs pulled up, GPA5-GPA7 outputs; GPA1 inverted.
    chip.write(Bytes{kIodirA, 0x1F});
    chip.write(Bytes{kGppuA, 0x1F});
    chip.write(Bytes{0x02, 0x02});
    chip.write(Bytes{kGpioA, 0xA0});  // a GPIO write goes to OLAT
    EXPECT_EQ(chip.reg(Kind::olat, Port::a), 0xA0);
    EXPECT_EQ(transact(chip, {kGpioA}, 1), Bytes{0xA0 | 0x1D});
    // GPA3 pulled low from outside (a button); outputs keep reading the latch.
    EXPECT_EQ(transact(chip, {kGpioA}, 1, 0x0000, 0x0088), Bytes{0xA0 | 0x15});
    // Port B inputs without pull-ups read 0; the levels: outputs and pull-ups.
    EXPECT_EQ(transact(chip, {kGpioB}, 1), Bytes{0x00});
    EXPECT_EQ(chip.levels(), 0x00BF);
    // Each GPIO or INTCAP read would clear an interrupt; INTCAP takes no write.
    chip.write(Bytes{0x10, 0x55});
    EXPECT_EQ(transact(chip, {0x10}, 1), Bytes{0x00});
    EXPECT_EQ(chip.interruptClearingReads(), 4);
}

// Port B outputs, port A's buttons inputs with their pull-ups, red and green lit.
void setUpPlate(lcd::Module& module) {
    module.receive(Bytes{kIodirA, wire::plate::kButtonPins});
    module.receive(Bytes{kGppuA, wire::plate::kButtonPins});
    module.receive(Bytes{kOlatA, 0x00});
    testing_support::PortDriver(module).setUpPlate();
}

TEST(Mcp23017Plate, ShowsTextReadsBackAndLightsWhite) {
    lcd::Module module(wire::kMcp23017PlateBoard);
    setUpPlate(module);
    testing_support::PortDriver driver(module);
    driver.initialise();
    driver.text("Plate");
    EXPECT_EQ(module.controller().rows({16, 2})[0].substr(0, 5), "Plate");
    // RW is wired: the busy flag and counter read back through GPIOB.
    EXPECT_EQ(driver.read(false), 5);
    EXPECT_TRUE(module.backlight());  // red, green (port A) and blue (GPB0) all low
    EXPECT_EQ(module.levels() & (wire::plate::kRed | wire::plate::kGreen | wire::plate::kBlue), 0);
    EXPECT_EQ(module.mcp23017().reg(Kind::iodir, Port::a), wire::plate::kButtonPins);
}

TEST(Mcp23017Plate, AHeldButtonReadsLow) {
    lcd::Module module(wire::kMcp23017PlateBoard);
    setUpPlate(module);
    const std::uint8_t pointer[] = {kGpioA};
    module.receive(pointer);
    EXPECT_EQ(module.portRead() & wire::plate::kButtonPins, 0x1F);
    module.holdButtons(0x08 | 0x01);  // Up and Select
    module.receive(pointer);
    EXPECT_EQ(module.portRead() & wire::plate::kButtonPins, 0x16);
}

}  // namespace
