// The three USB-I2C bridges' protocols, each against its model (which answers
// the reports as the chip's documents say, lcdsim's receiving end on its I2C
// side): the clock set, transfers, missing acknowledges, a held SCL, the bridge
// unplugged, long writes cut at the bridge's limit, a shorter limit learned.
#include <gtest/gtest.h>

#include <numeric>

#include "bridge_models.h"
#include "morvane/buses/hid/cp2112.h"
#include "morvane/buses/hid/hid_bus.h"
#include "morvane/buses/hid/mcp2221.h"

namespace {

using morvane::BusStatus;
using testing_support::BridgeModel;
using testing_support::ModelReports;

constexpr std::uint8_t kDisplay = 0x27;
constexpr std::uint8_t kSensor = 0x50;  // takes every byte, reads 0xFF
constexpr std::uint8_t kNobody = 0x41;

class BridgeBus : public ::testing::TestWithParam<morvane::BridgeKind> {
protected:
    BridgeBus() : model_(testing_support::makeBridgeModel(GetParam(), receiver_)) {}

    // Opened as a platform opens it, named by kind and serial.
    std::unique_ptr<morvane::Bus> open(const std::string& serial = "A1B2") {
        const std::string device = "hid:" + std::string(GetParam().word) + ":" + serial;
        morvane::OpenResult opened = morvane::HidBus::open(
            GetParam(), std::make_unique<ModelReports>(model_),
            {device, std::string(GetParam().name), device, nullptr, nullptr}, kDisplay);
        EXPECT_TRUE(opened.bus) << opened.error.error;
        return std::move(opened.bus);
    }

    lcd::PacketReceiver receiver_{kDisplay, {kSensor}};
    std::shared_ptr<BridgeModel> model_;
};

TEST_P(BridgeBus, OpensWithTheBusAt100kHz) {
    ASSERT_NE(model_->clockKhz(), 100u);
    open();
    EXPECT_EQ(model_->clockKhz(), 100u);
}

TEST_P(BridgeBus, WritesAndReadsReachTheBusSide) {
    auto bus = open();
    model_->clearTraffic();
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03};
    EXPECT_TRUE(bus->write(kSensor, bytes));
    std::uint8_t read[2] = {};
    EXPECT_TRUE(bus->read(kSensor, read));
    EXPECT_EQ(read[0], 0xFF);
    EXPECT_EQ(read[1], 0xFF);
    EXPECT_EQ(model_->traffic().transactions, 2);
    EXPECT_EQ(model_->traffic().wireBytes, 5);
}

TEST_P(BridgeBus, AMissingAcknowledgeIsNoAnswerAndTheBridgeGoesOn) {
    auto bus = open();
    const std::uint8_t bytes[] = {0x00};
    std::uint8_t read[1] = {};
    EXPECT_EQ(bus->write(kNobody, bytes).status, BusStatus::noAnswer);
    EXPECT_EQ(bus->read(kNobody, read).status, BusStatus::noAnswer);
    // The engine was freed: the next transfer goes.
    EXPECT_TRUE(bus->write(kSensor, bytes));
    EXPECT_TRUE(bus->read(kSensor, read));
}

// Every program with the bridge open gets a copy of each input report: what
// another's transaction left (here a status request's answer, after a write
// of 60 bytes that went) is not taken for this one's.
TEST_P(BridgeBus, AnotherProgramsAnswersAreNotTakenForThisOnes) {
    auto bus = open();
    auto other = open();
    std::vector<std::uint8_t> sixty(60, 0x11);
    ASSERT_TRUE(other->write(kSensor, sixty));
    const std::uint8_t mcp2221Status[65] = {0, morvane::mcp2221::kStatusSetParameters};
    const std::uint8_t cp2112Status[] = {morvane::cp2112::kTransferStatusRequest, 0x01};
    if (GetParam().word == "mcp2221") {
        model_->send(mcp2221Status);
    } else if (GetParam().word == "cp2112") {
        model_->send(cp2112Status);
    } else {
        GTEST_SKIP() << "the FT260's status is a feature report: no copy goes to others";
    }
    const std::uint8_t bytes[] = {0x00};
    EXPECT_EQ(bus->write(kNobody, bytes).status, BusStatus::noAnswer);
}

TEST_P(BridgeBus, AHeldSclIsAStuckBusUntilLetGo) {
    auto bus = open();
    model_->holdScl();
    const std::uint8_t bytes[] = {0x00};
    std::uint8_t read[1] = {};
    for (const morvane::BusResult& result :
         {bus->write(kSensor, bytes), bus->read(kSensor, read)}) {
        EXPECT_EQ(result.status, BusStatus::failed);
        EXPECT_EQ(result.error.cause, morvane::Cause::stuck);
    }
    model_->holdScl(false);
    EXPECT_TRUE(bus->write(kSensor, bytes));
}

// Its firmware hung: each wait ends after its time, and the bus reads as stuck.
TEST_P(BridgeBus, ABridgeThatStopsAnsweringIsAStuckBus) {
    auto bus = open();
    model_->silence();
    const std::uint8_t bytes[] = {0x00};
    std::uint8_t read[1] = {};
    for (const morvane::BusResult& result :
         {bus->write(kSensor, bytes), bus->read(kSensor, read)}) {
        EXPECT_EQ(result.status, BusStatus::failed);
        EXPECT_EQ(result.error.cause, morvane::Cause::stuck);
    }
    model_->silence(false);
    EXPECT_TRUE(bus->write(kSensor, bytes));
}

TEST_P(BridgeBus, UnpluggedIsGone) {
    auto bus = open();
    model_->unplug();
    const std::uint8_t bytes[] = {0x00};
    EXPECT_EQ(bus->write(kSensor, bytes).status, BusStatus::gone);
    std::uint8_t read[1] = {};
    EXPECT_EQ(bus->read(kSensor, read).status, BusStatus::gone);
    // Unplugged while it is being opened: no bus.
    morvane::OpenResult opened =
        morvane::HidBus::open(GetParam(), std::make_unique<ModelReports>(model_),
                              {"hid:x:1", "", "x", nullptr, nullptr}, kDisplay);
    EXPECT_FALSE(opened.bus);
}

// Port values of two bytes each: never cut between the two.
TEST_P(BridgeBus, LongWritesGoInPiecesOfOneReportAtWholeUnits) {
    auto bus = open();
    model_->clearTraffic();
    std::vector<std::uint8_t> bytes(150);
    std::iota(bytes.begin(), bytes.end(), 0);
    ASSERT_TRUE(bus->send(kSensor, bytes, 0x09, 2));
    const auto traffic = model_->traffic();
    const std::size_t perWrite = (GetParam().word == "cp2112" ? 61 : 60) - 1;  // the lead byte
    const std::size_t pieces = (150 + perWrite / 2 * 2 - 1) / (perWrite / 2 * 2);
    EXPECT_EQ(traffic.transactions, static_cast<long>(pieces));
    EXPECT_EQ(traffic.wireBytes, static_cast<long>(150 + pieces));
    EXPECT_EQ(bus->refusals(), 0);
    EXPECT_FALSE(bus->takeLearnedLimit());
}

// A bridge that takes less than its reports carry (a clone, other firmware)
// says so where its documents give it a way: the MCP2221 in its answer, the
// CP2112 by a transfer that never starts. AN_394 gives the FT260 none.
TEST_P(BridgeBus, AShorterLimitTheBridgeRefusesIsLearnedAndKeptWithTheBridge) {
    if (GetParam().word == "ft260") {
        GTEST_SKIP() << "the FT260 has no answer for a request it does not take";
    }
    model_->refuseLongerThan(24);
    const std::string serial = "LEARN" + std::string(GetParam().word);
    {
        auto bus = open(serial);
        model_->clearTraffic();
        std::vector<std::uint8_t> bytes(100, 0x55);
        ASSERT_TRUE(bus->send(kSensor, bytes));
        EXPECT_EQ(bus->takeLearnedLimit(), 24u);
        EXPECT_EQ(model_->traffic().wireBytes, 100);
    }
    // Plugged in again: the same bridge takes what it took, refusing nothing.
    auto again = open(serial);
    std::vector<std::uint8_t> bytes(100, 0xAA);
    ASSERT_TRUE(again->send(kSensor, bytes));
    EXPECT_EQ(again->refusals(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BridgeBus,
                         ::testing::ValuesIn(morvane::bridgeKinds().begin(),
                                             morvane::bridgeKinds().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
