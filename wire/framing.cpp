#include "wire/framing.h"

namespace wire::framing {

std::optional<Request> parseRequest(std::span<const std::uint8_t> packet) {
    if (packet.empty() || packet.size() > kMaxRequest) {
        return std::nullopt;
    }
    Request request;
    request.address = packet[0] >> 1;
    request.read = packet[0] & kReadBit;
    if (!request.read) {
        request.written = packet.subspan(1);
        return request;
    }
    if (packet.size() != 3) {
        return std::nullopt;
    }
    request.count = static_cast<std::size_t>(packet[1] | packet[2] << 8);
    if (request.count == 0 || request.count > kMaxBytes) {
        return std::nullopt;
    }
    return request;
}

std::array<std::uint8_t, 3> readRequest(std::uint8_t address, std::size_t count) {
    return {static_cast<std::uint8_t>(address << 1 | kReadBit),
            static_cast<std::uint8_t>(count & 0xFF), static_cast<std::uint8_t>(count >> 8)};
}

}  // namespace wire::framing
