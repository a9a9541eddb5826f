#include "packet_receiver.h"

namespace lcd {

void PacketReceiver::take(std::span<const std::uint8_t> packet) {
    if (packet.empty()) {
        return;  // no address, no transaction
    }
    ++transactions_;
    bytes_ += packet.size();
    if (packet[0] != address_) {
        unanswered_ = packet[0];
        return;
    }
    module_.receive(packet.subspan(1));
}

}  // namespace lcd
