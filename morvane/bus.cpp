#include "morvane/bus.h"

#include <algorithm>
#include <cstring>

#include "wire/address.h"

namespace morvane {

BusResult Bus::send(std::uint8_t address, std::span<const std::uint8_t> bytes,
                    std::optional<std::uint8_t> lead) {
    std::vector<std::uint8_t> led;  // a transaction with its lead byte, when there is one
    while (!bytes.empty()) {
        const auto size = std::min(bytes.size(), kMaxTransaction - (lead ? 1 : 0));
        std::span<const std::uint8_t> transaction = bytes.first(size);
        if (lead) {
            led.assign(1, *lead);
            led.insert(led.end(), transaction.begin(), transaction.end());
            transaction = led;
        }
        if (BusResult result = write(address, transaction); !result) {
            return result;
        }
        bytes = bytes.subspan(size);
    }
    return {};
}

std::string failureLine(const std::string& device, const std::string& action, std::uint8_t address,
                        const std::string& reason) {
    return device + ": " + action + " the display at " + wire::hex(address) + ": " + reason;
}

BusResult busFailure(BusStatus status, const std::string& device, const std::string& action,
                     std::uint8_t address, int error) {
    return {status, failureLine(device, action, address, std::strerror(error))};
}

}  // namespace morvane
