#include "lcdsim/core/bus_status.h"

#include "lcdsim/core/board_text.h"
#include "wire/address.h"

namespace lcd {

std::string addressList(const std::set<std::uint8_t>& addresses) {
    std::string text;
    for (const std::uint8_t address : addresses) {
        text += text.empty() ? "" : ", ";
        text += wire::hex(address);
    }
    return text;
}

std::string statusLine(const PacketReceiver& receiver) {
    std::string text = "answers at " + wire::hex(receiver.address());
    if (const std::set<std::uint8_t> others = receiver.otherDevices(); !others.empty()) {
        text += " · other devices at " + addressList(others);
    }
    text += " · " + boardText(receiver);
    text += " · " + std::to_string(receiver.transactions()) + " transactions, " +
            std::to_string(receiver.bytes()) + " bytes";
    if (const auto nobody = receiver.unanswered()) {
        text += " · nothing answers at " + wire::hex(*nobody);
    }
    return text;
}

}  // namespace lcd
