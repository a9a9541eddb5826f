#include "lcdsim/core/packet_receiver.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lcdsim/core/bus_status.h"
#include "wire/framing.h"
#include "wire/mcp23008.h"
#include "wire/mcp23017.h"

namespace {

namespace framing = wire::framing;
using Bytes = std::vector<std::uint8_t>;

Bytes readOf(std::uint8_t address, std::size_t count) {
    const auto request = framing::readRequest(address, count);
    return {request.begin(), request.end()};
}

// A display at 0x38 with two other devices on its bus, 0x50 and 0x68.
class BusWithOtherDevices : public ::testing::Test {
protected:
    lcd::PacketReceiver receiver{0x38, {0x50, 0x68}};
};

TEST_F(BusWithOtherDevices, EachAddressAnswersAsItsDeviceWould) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {"a write to the display", {framing::writeHeader(0x38), 0x5A}, {framing::kAcknowledged}},
        {"a read of the display gives its port",
         readOf(0x38, 2),
         {framing::kAcknowledged, 0x5A, 0x5A}},
        {"a write to another device",
         {framing::writeHeader(0x50), 0x00, 0x12},
         {framing::kAcknowledged}},
        {"a read of another device", readOf(0x68, 3), {framing::kAcknowledged, 0xFF, 0xFF, 0xFF}},
        {"an empty write to another device",
         {framing::writeHeader(0x68)},
         {framing::kAcknowledged}},
        {"the display's port is unchanged", readOf(0x38, 1), {framing::kAcknowledged, 0x5A}},
        {"nobody at 0x51", {framing::writeHeader(0x51), 0x00}, {framing::kNoAnswer}},
        {"nobody at 0x27 to read", readOf(0x27, 1), {framing::kNoAnswer}},
        {"a read without a length", {0x50 << 1 | framing::kReadBit}, {framing::kNotATransaction}},
        {"an empty packet", {}, {framing::kNotATransaction}},
        {"a read longer than a message",
         readOf(0x38, framing::kMaxBytes + 1),
         {framing::kNotATransaction}},
        {"a write longer than a message",
         Bytes(2 + framing::kMaxBytes, framing::writeHeader(0x38)),
         {framing::kNotATransaction}},
        // SMBus quick: the address alone, acknowledged or not.
        {"a read of no bytes", readOf(0x38, 0), {framing::kAcknowledged}},
        {"a read of no bytes from nobody", readOf(0x27, 0), {framing::kNoAnswer}},
        // A write, a repeated start, a read: the port written is what is read.
        {"a combined write and read",
         framing::combinedRequest(0x38, Bytes{0x02}, 1),
         {framing::kAcknowledged, 0x02}},
        // A block read goes on for as many bytes as its first says, when a block can
        // have that many: 0x02 is, 0xFF is not.
        {"a block read of the display",
         readOf(0x38, framing::kBlockRead),
         {framing::kAcknowledged, 0x02, 0x02, 0x02}},
        {"a block read of another device",
         readOf(0x50, framing::kBlockRead),
         {framing::kAcknowledged, 0xFF}},
        {"a combined read of nobody",
         framing::combinedRequest(0x27, Bytes{0x00}, 1),
         {framing::kNoAnswer}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiver.take(c.request), c.answer) << c.what;
    }
}

TEST_F(BusWithOtherDevices, OnlyAnAddressNobodyAnswersIsReportedUnanswered) {
    receiver.take(Bytes{framing::writeHeader(0x50), 0x01});
    receiver.take(readOf(0x68, 1));
    EXPECT_EQ(receiver.unanswered(), std::nullopt);
    receiver.take(Bytes{framing::writeHeader(0x27), 0x01});
    receiver.take(Bytes{framing::writeHeader(0x50), 0x01});
    EXPECT_EQ(receiver.unanswered(), std::optional<std::uint8_t>(0x27));
}

// A scan of the bus reads, of no bytes too (SMBus quick); a read of a register
// writes the register first.
TEST_F(BusWithOtherDevices, AReadOfARegisterOfNobodyIsReportedUnanswered) {
    receiver.take(readOf(0x27, 0));
    receiver.take(readOf(0x27, framing::kBlockRead));
    EXPECT_EQ(receiver.unanswered(), std::nullopt);
    receiver.take(framing::combinedRequest(0x27, Bytes{0x00}, 1));
    EXPECT_EQ(receiver.unanswered(), std::optional<std::uint8_t>(0x27));
}

// On an MCP23008 a read with a register is a write of the register, then the read.
TEST(CombinedTransaction, ReadsTheRegisterItNames) {
    lcd::PacketReceiver receiver(0x20, {}, wire::kMcp23008Board);
    const Bytes iodir{wire::mcp23008::kIodir};
    EXPECT_EQ(receiver.take(framing::combinedRequest(0x20, iodir, 2)),
              (Bytes{framing::kAcknowledged, wire::mcp23008::kIodirAtPowerOn, 0x00}));
    EXPECT_EQ(receiver.transactions(), 1u);
}

TEST_F(BusWithOtherDevices, StatusLineNamesTheOtherDevices) {
    receiver.take(Bytes{framing::writeHeader(0x38), 0x08, 0x0C});
    EXPECT_EQ(lcd::statusLine(receiver),
              "answers at 0x38 · other devices at 0x50, 0x68 · PCF8574, wiring common, backlight "
              "on high · 1 transactions, 3 bytes");
    receiver.take(Bytes{framing::writeHeader(0x27)});
    EXPECT_EQ(lcd::statusLine(receiver),
              "answers at 0x38 · other devices at 0x50, 0x68 · PCF8574, wiring common, backlight "
              "on high · 2 transactions, 4 bytes · "
              "nothing answers at 0x27");
}

// A bare MCP23017 beside the plate: its own registers, apart from the display's.
TEST(BareMcp23017, AnswersWithItsOwnRegisters) {
    namespace mcp = wire::mcp23017;
    lcd::PacketReceiver receiver(0x20, {0x50}, wire::kMcp23017PlateBoard);
    receiver.addBareMcp23017(0x21);
    EXPECT_EQ(receiver.take(Bytes{framing::writeHeader(0x20), mcp::kIodirA, 0x1F}),
              Bytes{framing::kAcknowledged});
    const Bytes iodir{mcp::kIodirA};
    EXPECT_EQ(receiver.take(framing::combinedRequest(0x21, iodir, 3)),
              (Bytes{framing::kAcknowledged, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(receiver.take(framing::combinedRequest(0x20, iodir, 2)),
              (Bytes{framing::kAcknowledged, 0x1F, 0xFF}));
    EXPECT_EQ(receiver.bareChips().at(0x21).reg(mcp::Kind::iodir, mcp::Port::a), 0xFF);
    EXPECT_EQ(lcd::statusLine(receiver),
              "answers at 0x20 · other devices at 0x21, 0x50 · MCP23017, wiring mcp23017-plate, "
              "backlight on low · 3 transactions, 11 bytes");
}

TEST(StatusLine, WithoutOtherDevicesNamesTheDisplayOnly) {
    const lcd::PacketReceiver receiver(0x27);
    EXPECT_EQ(
        lcd::statusLine(receiver),
        "answers at 0x27 · PCF8574, wiring common, backlight on high · 0 transactions, 0 bytes");
}

}  // namespace
