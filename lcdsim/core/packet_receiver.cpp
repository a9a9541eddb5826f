#include "lcdsim/core/packet_receiver.h"

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

namespace {

// A bare chip's answer: its registers, read from its pointer.
std::vector<std::uint8_t> chipAnswer(Mcp23017& chip, const framing::Request& request) {
    chip.write(request.written);
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    if (!request.read) {
        return answer;
    }
    std::size_t count = request.count;
    if (request.blockRead) {
        const std::uint8_t length = chip.read();
        answer.push_back(length);
        count = length <= framing::kMaxBlock ? length : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        answer.push_back(chip.read());
    }
    return answer;
}

}  // namespace

std::set<std::uint8_t> PacketReceiver::otherDevices() const {
    std::set<std::uint8_t> addresses = extraDevices_;
    for (const auto& [address, chip] : bareChips_) {
        addresses.insert(address);
    }
    return addresses;
}

std::vector<std::uint8_t> PacketReceiver::take(std::span<const std::uint8_t> packet) {
    const std::optional<framing::Request> request = framing::parseRequest(packet);
    if (!request) {
        return {framing::kNotATransaction};
    }
    ++transactions_;
    bytes_ += packet.size();
    if (extraDevices_.contains(request->address)) {
        // Reads give 0xFF: a block read's count byte too, which ends it there.
        const std::size_t count = request->blockRead ? 1 : request->count;
        std::vector<std::uint8_t> answer(1 + count, 0xFF);
        answer[0] = framing::kAcknowledged;
        return answer;
    }
    if (const auto bare = bareChips_.find(request->address); bare != bareChips_.end()) {
        return chipAnswer(bare->second, *request);
    }
    if (request->address != address_) {
        // Reads that find nobody are a scan of the bus, as i2cdetect -r makes; a
        // write to nobody (a read's register too) is a driver talking to the wrong
        // address.
        if (!request->read || request->combined()) {
            unanswered_ = request->address;
        }
        return {framing::kNoAnswer};
    }
    module_.receive(request->written);
    std::vector<std::uint8_t> answer{framing::kAcknowledged};
    if (!request->read) {
        return answer;
    }
    std::size_t count = request->count;
    if (request->blockRead) {
        // The adapter reads on only when the count byte is one a block can have.
        const std::uint8_t length = module_.portRead();
        answer.push_back(length);
        count = length <= framing::kMaxBlock ? length : 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        answer.push_back(module_.portRead());
    }
    return answer;
}

}  // namespace lcd
