#include "morvane/buses/hid/bridge_protocol.h"

#include <cerrno>

namespace morvane {

BridgeResult BridgeProtocol::failedAt(const HidResult& result) {
    switch (result.status) {
        case HidStatus::done:
            return {};
        case HidStatus::gone:
            return {BridgeStatus::gone, ENODEV};
        case HidStatus::timedOut:
            // The bridge itself stopped answering: its engine waits on the bus.
            return {BridgeStatus::stuck, ETIMEDOUT};
        case HidStatus::failed:
            break;
    }
    return {BridgeStatus::failed, result.error ? result.error : EIO};
}

std::chrono::microseconds wireTimeOf(std::size_t bytes) {
    return std::chrono::microseconds((bytes + 1) * 9 * 1000 / kBridgeBusKhz + 1);
}

}  // namespace morvane
