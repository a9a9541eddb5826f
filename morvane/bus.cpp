#include "bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace morvane {

std::string Bus::send(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto size = std::min(bytes.size(), kMaxTransaction);
        if (auto error = transaction(bytes.first(size)); !error.empty()) {
            return error;
        }
        bytes = bytes.subspan(size);
    }
    return {};
}

std::string failureLine(const std::string& device, const std::string& action, std::uint8_t address,
                        const std::string& reason) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", address);
    return device + ": " + action + " the display at " + hex + ": " + reason;
}

std::string busFailure(const std::string& device, const std::string& action, std::uint8_t address,
                       int error) {
    return failureLine(device, action, address, std::strerror(error));
}

}  // namespace morvane
