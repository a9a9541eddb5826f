// A virtual bus for the adapter's tests: lcdsim's own receiving end, a PCF8574
// display at 0x27 and another device at 0x50, with every packet the adapter
// sends kept.
#pragma once

#include <vector>

#include "lcdsim-run/bus_wire.h"
#include "lcdsim/core/packet_receiver.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

class ReceiverWire final : public lcdrun::BusWire {
public:
    lcdrun::WireAnswer transact(std::span<const std::uint8_t> request) override {
        packets.emplace_back(request.begin(), request.end());
        return {0, receiver.take(request)};
    }

    lcd::PacketReceiver receiver{0x27, {0x50}};
    std::vector<Bytes> packets;
};

}  // namespace testing_support
