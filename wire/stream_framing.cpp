#include "wire/stream_framing.h"

#include <algorithm>

namespace wire::framing {

void appendFramed(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> packet) {
    out.push_back(static_cast<std::uint8_t>(packet.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>(packet.size() >> 8 & 0xFF));
    out.insert(out.end(), packet.begin(), packet.end());
}

std::vector<std::uint8_t> framed(std::span<const std::uint8_t> packet) {
    std::vector<std::uint8_t> out;
    out.reserve(kLengthBytes + packet.size());
    appendFramed(out, packet);
    return out;
}

void StreamReader::add(std::span<const std::uint8_t> bytes) {
    if (broken_) {
        return;
    }
    // What was taken already is dropped before the buffer grows: it holds one
    // packet and a little more, whatever the stream's length.
    if (start_ > 0) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<std::uint8_t>> StreamReader::next() {
    if (broken_ || held() < kLengthBytes) {
        return std::nullopt;
    }
    const std::size_t length = static_cast<std::size_t>(bytes_[start_] | bytes_[start_ + 1] << 8);
    if (length > longest_) {
        broken_ = true;
        bytes_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (held() < kLengthBytes + length) {
        return std::nullopt;
    }
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(start_ + kLengthBytes);
    std::vector<std::uint8_t> packet(first, first + static_cast<std::ptrdiff_t>(length));
    start_ += kLengthBytes + length;
    if (start_ == bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    }
    return packet;
}

}  // namespace wire::framing
