// The virtual bus: a SOCK_SEQPACKET Unix socket on which each packet a client
// sends is one I2C transaction, and each gets one answer packet, in order.
//
//   request  byte 0     the address byte as on the wire: 7-bit address << 1 | R/W
//            write:     the bytes written, 0 to kMaxBytes of them (none: SMBus quick)
//            read:      bytes 1-2, how many bytes to read (0 to kMaxBytes; 0 is SMBus
//                       quick), little-endian, or kBlockRead: an SMBus block read,
//                       whose first byte read says how many follow
//                       then, for a combined transaction, the bytes written first
//                       (1 to kMaxBytes): the write, a repeated start, the read
//   answer   byte 0     kAcknowledged, kNoAnswer (nothing acknowledged the address),
//                       or kNotATransaction (the request was malformed)
//            read that was acknowledged: the bytes read
//
// A client has one transaction outstanding at a time, as a master on a wire has.
// A display that already serves all the clients it takes answers a new one with
// the single byte kTooManyClients, unasked, and then closes the connection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wire::framing {

// i2c-dev's limit on one message: the longest a virtual transaction carries too.
inline constexpr std::size_t kMaxBytes = 8192;
// A combined transaction: the header, the read's length, the bytes written.
inline constexpr std::size_t kMaxRequest = 3 + kMaxBytes;
inline constexpr std::size_t kMaxAnswer = 1 + kMaxBytes;

// The read length that asks for an SMBus block read: the adapter reads the count
// byte, then as many bytes as it says when that is 1 to kMaxBlock, else none.
inline constexpr std::size_t kBlockRead = 0x8000;
inline constexpr std::size_t kMaxBlock = 32;

inline constexpr std::uint8_t kAcknowledged = 0x00;
inline constexpr std::uint8_t kNoAnswer = 0x01;
inline constexpr std::uint8_t kNotATransaction = 0x02;
inline constexpr std::uint8_t kTooManyClients = 0x03;

inline constexpr std::uint8_t kReadBit = 0x01;

struct Request {
    std::uint8_t address = 0;  // 7 bits
    bool read = false;
    // A write's bytes; for a read, those written before it in the same transaction.
    std::span<const std::uint8_t> written;
    std::size_t count = 0;   // a read's length
    bool blockRead = false;  // the length is the first byte read

    bool combined() const { return read && !written.empty(); }
};

// The transaction a packet asks for; empty when it is malformed.
std::optional<Request> parseRequest(std::span<const std::uint8_t> packet);

constexpr std::uint8_t writeHeader(std::uint8_t address) {
    return static_cast<std::uint8_t>(address << 1);
}
// count: 0 to kMaxBytes, or kBlockRead.
std::array<std::uint8_t, 3> readRequest(std::uint8_t address, std::size_t count);
// A write of 1 to kMaxBytes bytes, then, after a repeated start, a read of count.
std::vector<std::uint8_t> combinedRequest(std::uint8_t address,
                                          std::span<const std::uint8_t> written, std::size_t count);

}  // namespace wire::framing
