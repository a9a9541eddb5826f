// A bus as the library sees it, served at once by lcdsim's receiving end, with
// every write kept by address: for the library's parts that decide by reading.
#pragma once

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "morvane/buses/bus.h"
#include "wire/framing.h"

namespace testing_support {

class ModelBus final : public morvane::Bus {
public:
    ModelBus(lcd::PacketReceiver& receiver, bool readsMany)
        : Bus("/dev/i2c-1"), receiver_(receiver), readsMany_(readsMany) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        std::vector<std::uint8_t> packet{wire::framing::writeHeader(address)};
        packet.insert(packet.end(), bytes.begin(), bytes.end());
        writes[address].push_back({bytes.begin(), bytes.end()});
        return answered(receiver_.take(packet), address, morvane::Step::write);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        const auto request = wire::framing::readRequest(address, into.size());
        const std::vector<std::uint8_t> answer = receiver_.take(request);
        if (answer[0] == wire::framing::kAcknowledged) {
            std::copy(answer.begin() + 1, answer.end(), into.begin());
        }
        return answered(answer, address, morvane::Step::read);
    }
    bool readsMany() const override { return readsMany_; }

    std::map<std::uint8_t, std::vector<std::vector<std::uint8_t>>> writes;

private:
    morvane::BusResult answered(const std::vector<std::uint8_t>& answer, std::uint8_t address,
                                morvane::Step step) {
        if (answer[0] == wire::framing::kAcknowledged) {
            return {};
        }
        return {morvane::BusStatus::noAnswer, morvane::systemError(device(), step, address, ENXIO)};
    }

    lcd::PacketReceiver& receiver_;
    bool readsMany_;
};

}  // namespace testing_support
