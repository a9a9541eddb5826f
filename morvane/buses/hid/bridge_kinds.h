// The USB-I2C bridges driven through HID: what tells each apart (its USB id),
// the word MORVANE_DEVICE names it by (hid:cp2112), and its protocol.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "morvane/buses/hid/bridge_protocol.h"

namespace morvane {

struct BridgeKind {
    std::string_view name;  // "CP2112", as its maker names it
    std::string_view word;  // "cp2112", in hid:cp2112
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    // Its reports carry report IDs (on hidraw a read then starts with one).
    bool numberedReports = false;
    // The Linux HID driver that makes the bridge an i2c-dev adapter.
    std::string_view kernelDriver;
    std::unique_ptr<BridgeProtocol> (*protocol)(HidReports&) = nullptr;
};

std::span<const BridgeKind> bridgeKinds();
const BridgeKind* bridgeKindOf(std::uint16_t vendor, std::uint16_t product);
const BridgeKind* bridgeKindNamed(std::string_view word);

}  // namespace morvane
