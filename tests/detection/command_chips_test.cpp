// Light sensors where a backpack could be, as their datasheets describe them:
// a BH1750 at 0x23 gets no byte, whatever its reading; a VEML6070 at 0x38 whose
// reads are one byte repeated gets one command at most, never its shutdown.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "command_chips.h"
#include "module_bus.h"
#include "morvane/finding/discovery.h"
#include "morvane/kinds/module_kinds.h"
#include "odd_chips.h"
#include "one_adapter_search.h"

namespace {

using testing_support::ModuleBus;

class Bh1750Readings : public ::testing::TestWithParam<std::uint16_t> {};

// 0 lx (and any reading whose two bytes are alike) reads as a port would over
// two bytes; the bytes after them tell it apart.
TEST_P(Bh1750Readings, NothingIsWrittenAndItKeepsMeasuring) {
    ModuleBus bus(0x50);
    auto owned = std::make_unique<testing_support::Bh1750>(0x23, GetParam());
    testing_support::Bh1750& sensor = *owned;
    bus.addDevice(std::move(owned));
    const morvane::Identification identified = morvane::identifyModule(bus, 0x23);
    ASSERT_TRUE(identified.result);
    EXPECT_FALSE(identified.kind);
    EXPECT_TRUE(identified.nothingWritten);
    EXPECT_TRUE(sensor.writes.empty()) << testing_support::transcript(bus.transactions());
    EXPECT_TRUE(sensor.measuring());
}

INSTANTIATE_TEST_SUITE_P(Readings, Bh1750Readings,
                         ::testing::Values(0x0000, 0x0101, 0x7F7F, 0x012C, 0xFF00));

class Veml6070Counts : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(Veml6070Counts, GetsOneCommandAtMostAndIsNeverShutDown) {
    ModuleBus bus(0x50);
    auto owned = std::make_unique<testing_support::Veml6070>(GetParam());
    const testing_support::Veml6070& sensor = *owned;
    bus.addDevice(std::move(owned));
    for (const std::uint8_t address : {0x38, 0x39}) {
        const morvane::Identification identified = morvane::identifyModule(bus, address);
        EXPECT_FALSE(identified.kind) << int(address);
    }
    EXPECT_LE(sensor.commands.size(), 1u) << testing_support::transcript(bus.transactions());
    EXPECT_FALSE(sensor.shutDown()) << testing_support::transcript(bus.transactions());
}

INSTANTIATE_TEST_SUITE_P(Counts, Veml6070Counts,
                         ::testing::Values(0x0000, 0x0005, 0x00FF, 0x0121, 0x3A7E, 0xFFFF));

// The search every 3 s while no display answers: the sensor, left alone at both
// its addresses after the first, gets nothing more.
TEST(Veml6070, IsGivenOneCommandOnceWhateverTheSearches) {
    ModuleBus bus(0x50);
    auto owned = std::make_unique<testing_support::Veml6070>(0x00FF);
    const testing_support::Veml6070& sensor = *owned;
    bus.addDevice(std::move(owned));
    const morvane::System system = testing_support::oneAdapterOver(bus);
    const morvane::Settings settings = testing_support::defaultSettingsLookingAt(0x38);
    for (int search = 0; search < 3; ++search) {
        EXPECT_FALSE(morvane::findDisplay(settings, system).bus);
    }
    EXPECT_EQ(sensor.commands, std::vector<std::uint8_t>{0xFE});
}

}  // namespace
