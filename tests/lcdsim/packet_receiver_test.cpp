#include "lcdsim/core/packet_receiver.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "lcdsim/core/bus_status.h"
#include "wire/framing.h"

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

TEST(StatusLine, WithoutOtherDevicesNamesTheDisplayOnly) {
    const lcd::PacketReceiver receiver(0x27);
    EXPECT_EQ(
        lcd::statusLine(receiver),
        "answers at 0x27 · PCF8574, wiring common, backlight on high · 0 transactions, 0 bytes");
}

}  // namespace
