// A controller with its own I2C interface in the backpack's place, its
// backlight chip and a graphic OLED beside it, as the packets reach them: who
// answers what, what is said, and the frame the dump prints.
#include <gtest/gtest.h>

#include <vector>

#include "lcdsim/core/frame.h"
#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/graphic_oled.h"
#include "wire/framing.h"

namespace {

namespace framing = wire::framing;
using Bytes = std::vector<std::uint8_t>;

Bytes write(std::uint8_t address, Bytes bytes) {
    bytes.insert(bytes.begin(), framing::writeHeader(address));
    return bytes;
}

Bytes read(std::uint8_t address, std::size_t count) {
    const auto request = framing::readRequest(address, count);
    return {request.begin(), request.end()};
}

Bytes combined(std::uint8_t address, const Bytes& written, std::size_t count) {
    return framing::combinedRequest(address, written, count);
}

// A Grove-style board: an AiP31068 at 0x3E, its PCA9633 at 0x62, and a graphic
// OLED at 0x3C.
class GroveBoard : public ::testing::Test {
protected:
    GroveBoard() {
        receiver.setControlByteDisplay(
            lcd::makeControlByteDisplay(lcd::ControllerKind::aip31068, 0x3E));
        receiver.setBacklightChip(std::make_unique<lcd::Pca9633>(0x62));
        receiver.addDevice(std::make_unique<lcd::GraphicOled>(0x3C, false));
        receiver.onNotedWrite = [this](const lcd::PacketReceiver::NotedWrite& noted) {
            noted_.push_back(noted.address);
        };
    }

    lcd::PacketReceiver receiver{0x3E};
    std::vector<std::uint8_t> noted_;
};

TEST_F(GroveBoard, EachAddressAnswersAsItsChipWould) {
    const Bytes ack{framing::kAcknowledged};
    const Bytes nobody{framing::kNoAnswer};
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
    };
    const Case cases[] = {
        {"the controller takes a control byte alone", write(0x3E, {0x00}), ack},
        {"and gives nothing to a read", read(0x3E, 1), {framing::kAcknowledged, 0xFF}},
        {"a combined read of it: the write lands, nothing is driven",
         combined(0x3E, {0x80, 0x0C}, 1),
         {framing::kAcknowledged, 0xFF}},
        {"the PCA9633 reads its registers",
         combined(0x62, {0x8C}, 2),
         {framing::kAcknowledged, 0xE0, 0x91}},
        {"its All-Call address", write(0x70, {0x08, 0x00}), ack},
        {"its software reset address takes no read", read(0x03, 1), nobody},
        {"the graphic OLED gives its status",
         combined(0x3C, {0x00}, 2),
         {framing::kAcknowledged, 0x40, 0x40}},
        {"nothing at the backpack's usual place", write(0x27, {0x00}), nobody},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(receiver.take(c.request), c.answer) << c.what;
    }
    EXPECT_TRUE(receiver.controller().displayOn());  // the combined read's write landed
    EXPECT_EQ(noted_, (std::vector<std::uint8_t>{0x70, 0x3C}));
}

TEST_F(GroveBoard, TheFrameShowsTheTextAndTheBacklightsColour) {
    receiver.take(write(0x3E, {0x00, 0x38, 0x0C, 0x01, 0x06}));
    receiver.take(write(0x3E, {0x40, 'H', 'i'}));
    EXPECT_NE(lcd::frameText(receiver, {16, 2}).find("backlight #000000\n\n"), std::string::npos);
    EXPECT_FALSE(receiver.backlightLit());
    receiver.take(write(0x62, {0x00, 0x01}));
    receiver.take(write(0x62, {0xA2, 0xFF, 0xFF, 0xFF}));
    receiver.take(write(0x62, {0x08, 0x2A}));
    EXPECT_EQ(lcd::frameText(receiver, {16, 2}),
              "|Hi              |\n|                |\ncursor 0,2 off display on\n"
              "backlight #ffffff\n\n");
    EXPECT_TRUE(receiver.backlightLit());
    EXPECT_TRUE(noted_.empty());  // the chip's own address is not worth saying
    receiver.powerCycle();
    EXPECT_EQ(receiver.backlightColour(), lcd::Rgb{});
    EXPECT_FALSE(receiver.controller().displayOn());
}

TEST(St7032Board, ItsFrameSaysUnpoweredUntilBoosterAndFollower) {
    lcd::PacketReceiver receiver{0x3E};
    receiver.setControlByteDisplay(lcd::makeControlByteDisplay(lcd::ControllerKind::st7032, 0x3E));
    receiver.take(write(0x3E, {0x00, 0x38, 0x0C, 0x01, 0x06}));
    receiver.take(write(0x3E, {0x40, 'H', 'i'}));
    EXPECT_EQ(lcd::frameText(receiver, {16, 2}),
              "|                |\n|                |\ncursor 0,2 off display unpowered\n\n");
    receiver.take(write(0x3E, {0x00, 0x39, 0x14, 0x70, 0x56, 0x6C, 0x38}));
    EXPECT_EQ(lcd::frameText(receiver, {16, 2}).substr(0, 19), "|Hi              |\n");
    EXPECT_TRUE(receiver.backlightLit());  // no backlight chip: a plain backlight, always lit
}

}  // namespace
