// The virtual bus's packets (wire/framing.h) on a byte stream (TCP): each one
// preceded by its length, two bytes little-endian. The packets are the same as on
// the Unix socket; a length beyond kMaxRequest (from a client) or kMaxAnswer
// (from the display) breaks the stream, which is then closed: nothing after it
// can be trusted to start a packet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wire::framing {

inline constexpr std::size_t kLengthBytes = 2;

// The packet with its length in front; at most 0xFFFF bytes.
std::vector<std::uint8_t> framed(std::span<const std::uint8_t> packet);
void appendFramed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> packet);

// Gathers a stream's bytes into packets.
class StreamReader {
public:
    // longest: the longest packet the other end may send.
    explicit StreamReader(std::size_t longest) : longest_(longest) {}

    // The bytes received, in order.
    void add(std::span<const std::uint8_t> bytes);
    // The next whole packet; empty while it is not all there, or once broken.
    std::optional<std::vector<std::uint8_t>> next();
    // A length beyond the longest was met.
    bool broken() const { return broken_; }
    // Bytes held, of a packet not complete yet.
    std::size_t held() const { return bytes_.size() - start_; }

private:
    std::size_t longest_;
    std::vector<std::uint8_t> bytes_;
    std::size_t start_ = 0;  // where the next packet's length is
    bool broken_ = false;
};

}  // namespace wire::framing
