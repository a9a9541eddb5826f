#include "wire/stream_framing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wire/framing.h"

namespace {

namespace framing = wire::framing;
using Bytes = std::vector<std::uint8_t>;

// Every packet the reader gives, in order.
std::vector<Bytes> packetsOf(framing::StreamReader& reader) {
    std::vector<Bytes> packets;
    while (auto packet = reader.next()) {
        packets.push_back(*packet);
    }
    return packets;
}

TEST(StreamFraming, PrecedesEachPacketWithItsLengthLittleEndian) {
    EXPECT_EQ(framing::framed(Bytes{0x70, 0x0c}), (Bytes{0x02, 0x00, 0x70, 0x0c}));
    EXPECT_EQ(framing::framed(Bytes{}), (Bytes{0x00, 0x00}));
    const Bytes longest(framing::kMaxRequest, 0xAA);
    const Bytes sent = framing::framed(longest);
    ASSERT_EQ(sent.size(), 2 + framing::kMaxRequest);
    EXPECT_EQ(sent[0], framing::kMaxRequest & 0xFF);
    EXPECT_EQ(sent[1], framing::kMaxRequest >> 8);
}

// TCP gives bytes in whatever pieces it likes: one byte at a time, or several
// packets in one read, packets come out whole and in order, empty ones too.
TEST(StreamFraming, GathersPacketsWhateverPiecesTheyComeIn) {
    const std::vector<Bytes> sent = {{0x70, 0x08}, {}, Bytes(framing::kMaxRequest, 0x55), {0x71}};
    Bytes stream;
    for (const Bytes& packet : sent) {
        framing::appendFramed(stream, packet);
    }
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, stream.size()}) {
        framing::StreamReader reader(framing::kMaxRequest);
        std::vector<Bytes> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::size_t size = std::min(piece, stream.size() - at);
            reader.add(std::span(stream).subspan(at, size));
            for (Bytes& packet : packetsOf(reader)) {
                got.push_back(std::move(packet));
            }
        }
        EXPECT_EQ(got, sent) << "pieces of " << piece;
        EXPECT_EQ(reader.held(), 0u);
        EXPECT_FALSE(reader.broken());
    }
}

TEST(StreamFraming, APacketNotAllThereWaitsAndIsHeld) {
    framing::StreamReader reader(framing::kMaxRequest);
    reader.add(Bytes{0x03, 0x00, 0x70});
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.held(), 3u);
    reader.add(Bytes{0x01, 0x02});
    EXPECT_EQ(reader.next(), (Bytes{0x70, 0x01, 0x02}));
}

// A length beyond the longest request cannot be a packet's: nothing after it
// can be trusted to start one, and nothing of it is kept.
TEST(StreamFraming, ALengthBeyondTheLongestBreaksTheStream) {
    framing::StreamReader reader(framing::kMaxRequest);
    const std::size_t tooLong = framing::kMaxRequest + 1;
    Bytes stream{static_cast<std::uint8_t>(tooLong & 0xFF),
                 static_cast<std::uint8_t>(tooLong >> 8)};
    framing::appendFramed(stream, Bytes{0x70, 0x08});
    reader.add(stream);
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.broken());
    EXPECT_EQ(reader.held(), 0u);
    reader.add(framing::framed(Bytes{0x70}));
    EXPECT_FALSE(reader.next());
}

// However long a flood of small packets, only what is not taken yet is held.
TEST(StreamFraming, HoldsNoMoreThanWhatIsNotTakenYet) {
    framing::StreamReader reader(framing::kMaxRequest);
    const Bytes one = framing::framed(Bytes{0x70, 0x00});
    for (int i = 0; i < 100000; ++i) {
        reader.add(one);
        ASSERT_TRUE(reader.next());
    }
    EXPECT_EQ(reader.held(), 0u);
}

}  // namespace
