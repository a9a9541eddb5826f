#include "wire/framing.h"

#include <algorithm>

namespace wire::framing {

std::optional<Request> parseRequest(std::span<const std::uint8_t> packet) {
    if (packet.empty() || packet.size() > kMaxRequest) {
        return std::nullopt;
    }
    Request request;
    request.address = packet[0] >> 1;
    request.read = packet[0] & kReadBit;
    if (!request.read) {
        if (packet.size() > 1 + kMaxBytes) {
            return std::nullopt;
        }
        request.written = packet.subspan(1);
        return request;
    }
    if (packet.size() < 3) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(packet[1] | packet[2] << 8);
    if (count > kMaxBytes && count != kBlockRead) {
        return std::nullopt;
    }
    request.blockRead = count == kBlockRead;
    request.count = request.blockRead ? 0 : count;
    request.written = packet.subspan(3);
    return request;
}

std::array<std::uint8_t, 3> readRequest(std::uint8_t address, std::size_t count) {
    return {static_cast<std::uint8_t>(address << 1 | kReadBit),
            static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
}

std::vector<std::uint8_t> combinedRequest(std::uint8_t address,
                                          std::span<const std::uint8_t> written,
                                          std::size_t count) {
    const auto header = readRequest(address, count);
    std::vector<std::uint8_t> request(header.size() + written.size());
    std::copy(header.begin(), header.end(), request.begin());
    std::copy(written.begin(), written.end(), request.begin() + header.size());
    return request;
}

}  // namespace wire::framing
