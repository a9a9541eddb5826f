#include "morvane/bus.h"

#include <algorithm>
#include <vector>

namespace morvane {

BusError systemError(const std::string& device, Step step, std::uint8_t address, int error) {
    BusError failed;
    failed.device = device;
    failed.step = step;
    failed.address = address;
    failed.error = error;
    return failed;
}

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

}  // namespace morvane
