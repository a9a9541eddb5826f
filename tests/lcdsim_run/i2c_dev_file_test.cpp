#include "lcdsim-run/i2c_dev_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "receiver_wire.h"
#include "wire/framing.h"

namespace {

using lcdrun::I2cDevFile;
using testing_support::Bytes;
using testing_support::ReceiverWire;

class OpenFile : public ::testing::Test {
protected:
    ReceiverWire wire;
    lcdrun::VirtualAdapter adapter{*lcdrun::findAdapterKind("plain"), wire};
    I2cDevFile file{adapter};
};

TEST_F(OpenFile, ReadAndWriteGoToTheAddressChosen) {
    const Bytes bytes{0x5A};
    EXPECT_EQ(file.write(bytes), -ENXIO);  // before I2C_SLAVE: the general call address
    EXPECT_EQ(file.setting(I2C_SLAVE, 0x27), 0);
    EXPECT_EQ(file.write(bytes), 1);
    Bytes into(2);
    EXPECT_EQ(file.read(into), 2);
    EXPECT_EQ(into, (Bytes{0x5A, 0x5A}));
    EXPECT_EQ(file.setting(I2C_SLAVE_FORCE, 0x50), 0);
    EXPECT_EQ(file.read(into), 2);
    EXPECT_EQ(into, (Bytes{0xFF, 0xFF}));
}

// i2c-dev cuts a longer read or write to one message's 8192 bytes.
TEST_F(OpenFile, ALongerWriteIsCutToOneMessage) {
    file.setting(I2C_SLAVE, 0x27);
    EXPECT_EQ(file.write(Bytes(lcdrun::kLongestMessage + 1, 0x08)),
              static_cast<long>(lcdrun::kLongestMessage));
    ASSERT_EQ(wire.packets.size(), 1u);
    EXPECT_EQ(wire.packets[0].size(), 1 + lcdrun::kLongestMessage);
}

TEST_F(OpenFile, SettingsAsI2cDevTakesThem) {
    struct Case {
        const char* what;
        unsigned long request;
        unsigned long argument;
        long result;
    };
    const Case cases[] = {
        {"an address over 7 bits", I2C_SLAVE, 0x80, -EINVAL},
        {"forced, over 7 bits", I2C_SLAVE_FORCE, 0x3FF, -EINVAL},
        {"7-bit addressing", I2C_TENBIT, 0, 0},
        {"ten-bit addressing, not offered", I2C_TENBIT, 1, -EOPNOTSUPP},
        {"no packet error checking", I2C_PEC, 0, 0},
        {"packet error checking, not offered", I2C_PEC, 1, -EOPNOTSUPP},
        {"retries", I2C_RETRIES, 3, 0},
        {"a timeout", I2C_TIMEOUT, 100, 0},
        {"a timeout too long", I2C_TIMEOUT, 1ul << 40, -EINVAL},
        {"a request i2c-dev does not know", 0x5401 /* TCGETS */, 0, -ENOTTY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.setting(c.request, c.argument), c.result) << c.what;
    }
}

TEST_F(OpenFile, RdwrChecksAsI2cDevDoes) {
    const unsigned long functions = adapter.functionality();
    EXPECT_EQ(I2cDevFile::checkRdwr(functions, true, 1), -EINVAL);
    EXPECT_EQ(I2cDevFile::checkRdwr(functions, false, 0), -EINVAL);
    EXPECT_EQ(I2cDevFile::checkRdwr(functions, false, lcdrun::kMostMessages), 0);
    EXPECT_EQ(I2cDevFile::checkRdwr(functions, false, lcdrun::kMostMessages + 1), -EINVAL);
    const unsigned long smbusHost = lcdrun::findAdapterKind("smbus")->functionality;
    EXPECT_EQ(I2cDevFile::checkRdwr(smbusHost, false, 1), -EOPNOTSUPP);
    i2c_msg message{0x27, 0, lcdrun::kLongestMessage + 1, nullptr};
    EXPECT_EQ(I2cDevFile::checkMessage(message), -EINVAL);

    // A block read's buffer must hold its count and the longest block. The port
    // holds 0x02: a block of two.
    wire.receiver.take(Bytes{wire::framing::writeHeader(0x27), 0x02});
    Bytes room(wire::framing::kMaxBlock, 0);
    room[0] = 1;
    lcdrun::Message blockRead{0x27, I2C_M_RD | I2C_M_RECV_LEN, room};
    EXPECT_EQ(file.rdwr(std::span(&blockRead, 1)), -EINVAL);
    room.push_back(0);
    blockRead.buffer = room;
    EXPECT_EQ(file.rdwr(std::span(&blockRead, 1)), 1);
    EXPECT_EQ(wire.packets.size(), 1u);
}

TEST(SmbusData, WhatI2cDevCopiesInAndOut) {
    struct Case {
        const char* what;
        std::uint8_t readWrite;
        std::uint32_t size;
        lcdrun::SmbusData copied;
    };
    const Case cases[] = {
        {"quick", I2C_SMBUS_WRITE, I2C_SMBUS_QUICK, {0, 0, false, false}},
        {"send byte", I2C_SMBUS_WRITE, I2C_SMBUS_BYTE, {0, 0, false, false}},
        {"receive byte", I2C_SMBUS_READ, I2C_SMBUS_BYTE, {0, 1, false, true}},
        {"write word", I2C_SMBUS_WRITE, I2C_SMBUS_WORD_DATA, {0, 2, true, false}},
        {"process call: both ways", I2C_SMBUS_WRITE, I2C_SMBUS_PROC_CALL, {0, 2, true, true}},
        {"block read", I2C_SMBUS_READ, I2C_SMBUS_BLOCK_DATA, {0, 34, false, true}},
        {"I2C block read: its length in",
         I2C_SMBUS_READ,
         I2C_SMBUS_I2C_BLOCK_DATA,
         {0, 34, true, true}},
        {"no such size", I2C_SMBUS_WRITE, 9, {-EINVAL}},
        {"neither read nor write", 2, I2C_SMBUS_BYTE, {-EINVAL}},
    };
    for (const Case& c : cases) {
        const lcdrun::SmbusData copied = lcdrun::smbusData(c.readWrite, c.size);
        EXPECT_EQ(copied.error, c.copied.error) << c.what;
        EXPECT_EQ(copied.size, c.copied.size) << c.what;
        EXPECT_EQ(copied.in, c.copied.in) << c.what;
        EXPECT_EQ(copied.out, c.copied.out) << c.what;
    }
}

// The old I2C block read always asks for the longest block.
TEST_F(OpenFile, TheOldI2cBlockReadAsksFor32Bytes) {
    file.setting(I2C_SLAVE, 0x27);
    i2c_smbus_data data{};
    EXPECT_EQ(file.smbus(I2C_SMBUS_READ, 0x02, I2C_SMBUS_I2C_BLOCK_BROKEN, &data), 0);
    EXPECT_EQ(data.block[0], 32);
    EXPECT_EQ(wire.packets.back(), wire::framing::combinedRequest(0x27, Bytes{0x02}, 32));
}

}  // namespace
