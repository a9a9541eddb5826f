#include "lcdsim-run/virtual_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "receiver_wire.h"
#include "wire/framing.h"

namespace {

namespace framing = wire::framing;
using lcdrun::Message;
using testing_support::Bytes;
using testing_support::ReceiverWire;

const lcdrun::AdapterKind& kind(const char* name) {
    return *lcdrun::findAdapterKind(name);
}

Bytes write27(Bytes bytes) {
    bytes.insert(bytes.begin(), framing::writeHeader(0x27));
    return bytes;
}

Bytes read27(std::size_t count) {
    const auto request = framing::readRequest(0x27, count);
    return {request.begin(), request.end()};
}

Bytes combined27(const Bytes& written, std::size_t count) {
    return framing::combinedRequest(0x27, written, count);
}

i2c_smbus_data block(const Bytes& bytes) {
    i2c_smbus_data data{};
    data.block[0] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.block + 1);
    return data;
}

Bytes blockOf(const i2c_smbus_data& data) {
    return Bytes(data.block, data.block + 1 + data.block[0]);
}

// Each SMBus call, as the I2C core builds it from messages, on a PCF8574 whose
// port was last written 0x02 (RW high, E low): its pins read back what was
// last written to them.
TEST(VirtualAdapter, SmbusCallsPutOnTheWireWhatARealBusCarries) {
    struct Case {
        const char* what;
        std::uint8_t readWrite;
        std::uint32_t size;
        std::uint8_t command;
        i2c_smbus_data data;
        std::vector<Bytes> packets;
        Bytes result = {};  // for reads: the byte, the word (low, high) or the block
    };
    const auto word = [](std::uint16_t value) {
        i2c_smbus_data data{};
        data.word = value;
        return data;
    };
    const auto byte = [](std::uint8_t value) {
        i2c_smbus_data data{};
        data.byte = value;
        return data;
    };
    const Case cases[] = {
        {"quick write: the address alone", I2C_SMBUS_WRITE, I2C_SMBUS_QUICK, 0, {}, {write27({})}},
        {"quick read", I2C_SMBUS_READ, I2C_SMBUS_QUICK, 0, {}, {read27(0)}},
        {"send byte", I2C_SMBUS_WRITE, I2C_SMBUS_BYTE, 0x5A, {}, {write27({0x5A})}},
        {"receive byte: the port", I2C_SMBUS_READ, I2C_SMBUS_BYTE, 0, {}, {read27(1)}, {0x02}},
        {"write byte data: command, then byte",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_BYTE_DATA,
         0x10,
         byte(0x20),
         {write27({0x10, 0x20})}},
        {"read byte data: the command written, then the read",
         I2C_SMBUS_READ,
         I2C_SMBUS_BYTE_DATA,
         0x12,
         {},
         {combined27({0x12}, 1)},
         {0x12}},
        {"write word: low byte first",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_WORD_DATA,
         0x10,
         word(0x3412),
         {write27({0x10, 0x12, 0x34})}},
        {"read word",
         I2C_SMBUS_READ,
         I2C_SMBUS_WORD_DATA,
         0x12,
         {},
         {combined27({0x12}, 2)},
         {0x12, 0x12}},
        {"process call: a word written, a word read",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_PROC_CALL,
         0x10,
         word(0x0201),
         {combined27({0x10, 0x01, 0x02}, 2)},
         {0x02, 0x02}},
        {"SMBus block write: its count on the wire",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_BLOCK_DATA,
         0x10,
         block({1, 2, 3}),
         {write27({0x10, 3, 1, 2, 3})}},
        {"I2C block write: no count",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_I2C_BLOCK_DATA,
         0x10,
         block({1, 2, 3}),
         {write27({0x10, 1, 2, 3})}},
        {"I2C block read: as many as asked",
         I2C_SMBUS_READ,
         I2C_SMBUS_I2C_BLOCK_DATA,
         0x02,
         block({0, 0, 0}),
         {combined27({0x02}, 3)},
         {3, 2, 2, 2}},
        {"SMBus block read: as many as the count byte says",
         I2C_SMBUS_READ,
         I2C_SMBUS_BLOCK_DATA,
         0x02,
         {},
         {combined27({0x02}, framing::kBlockRead)},
         {2, 2, 2}},
        {"block process call",
         I2C_SMBUS_WRITE,
         I2C_SMBUS_BLOCK_PROC_CALL,
         0x10,
         block({0x02}),
         {combined27({0x10, 1, 0x02}, framing::kBlockRead)},
         {2, 2, 2}},
    };
    for (const Case& c : cases) {
        ReceiverWire wire;
        wire.receiver.take(write27({0x02}));
        lcdrun::VirtualAdapter adapter(kind("plain"), wire);
        i2c_smbus_data data = c.data;
        const bool quickOrSend =
            c.size == I2C_SMBUS_QUICK || (c.size == I2C_SMBUS_BYTE && c.readWrite == 0);
        ASSERT_EQ(
            adapter.smbus(0x27, c.readWrite, c.command, c.size, quickOrSend ? nullptr : &data), 0)
            << c.what;
        EXPECT_EQ(wire.packets, c.packets) << c.what;
        Bytes result;
        if (c.size == I2C_SMBUS_BYTE || c.size == I2C_SMBUS_BYTE_DATA) {
            result = {data.byte};
        } else if (c.size == I2C_SMBUS_WORD_DATA || c.size == I2C_SMBUS_PROC_CALL) {
            result = {static_cast<std::uint8_t>(data.word & 0xFF),
                      static_cast<std::uint8_t>(data.word >> 8)};
        } else if (c.size != I2C_SMBUS_QUICK) {
            result = blockOf(data);
        }
        if (c.readWrite == I2C_SMBUS_READ || c.size == I2C_SMBUS_PROC_CALL ||
            c.size == I2C_SMBUS_BLOCK_PROC_CALL) {
            EXPECT_EQ(result, c.result) << c.what;
        }
    }
}

TEST(VirtualAdapter, ABlockLongerThanABlockCanBeIsAProtocolError) {
    ReceiverWire wire;
    lcdrun::VirtualAdapter adapter(kind("plain"), wire);
    i2c_smbus_data data{};
    // The PCF8574's port, 0x40 once written, read as a count: more than 32.
    EXPECT_EQ(adapter.smbus(0x27, I2C_SMBUS_READ, 0x40, I2C_SMBUS_BLOCK_DATA, &data), -EPROTO);
    data = block(Bytes(33, 0));
    EXPECT_EQ(adapter.smbus(0x27, I2C_SMBUS_WRITE, 0x40, I2C_SMBUS_BLOCK_DATA, &data), -EINVAL);
    EXPECT_EQ(wire.packets.size(), 1u);
}

// A read after a write to the same address is one combined transaction.
TEST(VirtualAdapter, MessagesBecomeTransactions) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint16_t, Bytes>> messages;  // address, bytes; reads have flag
        std::vector<bool> reads;
        std::vector<Bytes> packets;
    };
    const Case cases[] = {
        {"a write, then a read: one combined",
         {{0x27, {0x12}}, {0x27, {0}}},
         {false, true},
         {combined27({0x12}, 1)}},
        {"two writes: two",
         {{0x27, {1}}, {0x27, {2}}},
         {false, false},
         {write27({1}), write27({2})}},
        {"two reads: two", {{0x27, {0}}, {0x27, {0, 0}}}, {true, true}, {read27(1), read27(2)}},
        {"a zero-length write, then a read: two",
         {{0x27, {}}, {0x27, {0}}},
         {false, true},
         {write27({}), read27(1)}},
        {"a write, then a read of another address: two",
         {{0x27, {1}}, {0x50, {0}}},
         {false, true},
         {write27({1}), Bytes{0x50 << 1 | 1, 1, 0}}},
        {"a write, a write and a read: the last two combined",
         {{0x27, {1}}, {0x27, {2}}, {0x27, {0}}},
         {false, false, true},
         {write27({1}), combined27({2}, 1)}},
    };
    for (const Case& c : cases) {
        ReceiverWire wire;
        lcdrun::VirtualAdapter adapter(kind("plain"), wire);
        std::vector<Bytes> buffers;
        for (const auto& [address, bytes] : c.messages) {
            buffers.push_back(bytes);
        }
        std::vector<Message> messages;
        for (std::size_t i = 0; i < buffers.size(); ++i) {
            messages.push_back({c.messages[i].first,
                                static_cast<std::uint16_t>(c.reads[i] ? I2C_M_RD : 0), buffers[i]});
        }
        EXPECT_EQ(adapter.transfer(messages), static_cast<int>(messages.size())) << c.what;
        EXPECT_EQ(wire.packets, c.packets) << c.what;
    }
}

TEST(VirtualAdapter, NothingAcknowledgingEndsTheTransfer) {
    ReceiverWire wire;
    lcdrun::VirtualAdapter adapter(kind("plain"), wire);
    Bytes first{1}, second{2};
    Message messages[] = {{0x51, 0, first}, {0x27, 0, second}};
    EXPECT_EQ(adapter.transfer(messages), -ENXIO);
    EXPECT_EQ(wire.packets.size(), 1u);
}

// What each kind refuses, refused before anything reaches the wire; what it
// takes goes through.
TEST(VirtualAdapter, EachKindRefusesWhatItsDriverRefuses) {
    struct Case {
        const char* kind;
        std::vector<std::size_t> writes;  // one message of each length, in one transfer
        int result;                       // the messages done, or -errno
    };
    const Case cases[] = {
        {"plain", {framing::kMaxBytes}, 1},
        {"cp2112", {61}, 1},
        {"cp2112", {62}, -EINVAL},
        {"cp2112", {1, 62}, -EINVAL},  // the whole transfer, before its first message
        {"cp2615", {54}, 1},
        {"cp2615", {55}, -EOPNOTSUPP},
        {"ch341", {26}, 1},
        {"ch341", {27}, -EIO},
        {"smbus", {1}, -EOPNOTSUPP},
        {"no-zero-length", {1}, 1},
        {"no-zero-length", {0}, -EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        ReceiverWire wire;
        lcdrun::VirtualAdapter adapter(kind(c.kind), wire);
        std::vector<Bytes> buffers;
        std::vector<Message> messages;
        for (const std::size_t length : c.writes) {
            buffers.emplace_back(length, 0x08);
        }
        for (Bytes& buffer : buffers) {
            messages.push_back({0x27, 0, buffer});
        }
        EXPECT_EQ(adapter.transfer(messages), c.result) << c.kind << " " << c.writes.back();
        EXPECT_EQ(wire.packets.size(), c.result < 0 ? 0u : messages.size()) << c.kind;
    }
}

// SMBus transactions are messages too: a block write is 34 bytes, over the
// CH341's 26; the SMBus host does what it offers and nothing more.
TEST(VirtualAdapter, SmbusCallsMeetTheKindsLimits) {
    struct Case {
        const char* kind;
        std::uint8_t readWrite;
        std::uint32_t size;
        std::size_t blockLength;
        int result;
    };
    const Case cases[] = {
        {"ch341", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_DATA, 24, 0},
        {"ch341", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_DATA, 32, -EIO},
        {"smbus", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_DATA, 32, 0},
        {"smbus", I2C_SMBUS_WRITE, I2C_SMBUS_I2C_BLOCK_DATA, 32, 0},
        {"smbus", I2C_SMBUS_WRITE, I2C_SMBUS_QUICK, 0, 0},
        {"smbus", I2C_SMBUS_WRITE, I2C_SMBUS_BLOCK_PROC_CALL, 1, -EOPNOTSUPP},
        {"no-zero-length", I2C_SMBUS_WRITE, I2C_SMBUS_QUICK, 0, -EOPNOTSUPP},
        {"no-zero-length", I2C_SMBUS_READ, I2C_SMBUS_QUICK, 0, -EOPNOTSUPP},
    };
    for (const Case& c : cases) {
        ReceiverWire wire;
        lcdrun::VirtualAdapter adapter(kind(c.kind), wire);
        i2c_smbus_data data = block(Bytes(c.blockLength, 0x08));
        EXPECT_EQ(adapter.smbus(0x27, c.readWrite, 0x08, c.size, &data), c.result)
            << c.kind << " size " << c.size;
        EXPECT_EQ(wire.packets.empty(), c.result < 0) << c.kind << " size " << c.size;
    }
}

TEST(VirtualAdapter, AStuckBusTimesOutEachTransferAndSendsNothing) {
    ReceiverWire wire;
    lcdrun::VirtualAdapter adapter(kind("stuck"), wire);
    Bytes byte{0x08};
    Message message{0x27, 0, byte};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(adapter.transfer(std::span(&message, 1)), -ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_TRUE(wire.packets.empty());
}

TEST(VirtualAdapter, WhatNoAdapterHereDoesIsRefused) {
    ReceiverWire wire;
    lcdrun::VirtualAdapter adapter(kind("plain"), wire);
    Bytes one{0}, room(40, 0);
    Message tenBit{0x27, I2C_M_TEN, one};
    Message beyond{0x80, 0, one};
    room[0] = 2;  // a block with a checksum byte after it
    Message checksummed{0x27, I2C_M_RD | I2C_M_RECV_LEN, room};
    EXPECT_EQ(adapter.transfer(std::span(&tenBit, 1)), -EOPNOTSUPP);
    EXPECT_EQ(adapter.transfer(std::span(&beyond, 1)), -EINVAL);
    EXPECT_EQ(adapter.transfer(std::span(&checksummed, 1)), -EOPNOTSUPP);
    EXPECT_TRUE(wire.packets.empty());
}

}  // namespace
