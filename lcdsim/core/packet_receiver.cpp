#include "lcdsim/core/packet_receiver.h"

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

std::vector<std::uint8_t> PacketReceiver::take(std::span<const std::uint8_t> packet) {
    const std::optional<framing::Request> request = framing::parseRequest(packet);
    if (!request) {
        return {framing::kNotATransaction};
    }
    ++transactions_;
    bytes_ += packet.size();
    if (extraDevices_.contains(request->address)) {
        std::vector<std::uint8_t> answer(1 + request->count, 0xFF);
        answer[0] = framing::kAcknowledged;
        return answer;
    }
    if (request->address != address_) {
        // Reads that find nobody are a scan of the bus, as i2cdetect makes; a write
        // to nobody is a driver talking to the wrong address.
        if (!request->read) {
            unanswered_ = request->address;
        }
        return {framing::kNoAnswer};
    }
    if (!request->read) {
        module_.receive(request->written);
        return {framing::kAcknowledged};
    }
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    for (std::size_t i = 0; i < request->count; ++i) {
        answer.push_back(module_.portRead());
    }
    return answer;
}

}  // namespace lcd
