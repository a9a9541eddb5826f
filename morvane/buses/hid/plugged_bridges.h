// The bridges plugged in, as a platform lists them, and which one
// MORVANE_DEVICE names: hid:KIND (the first of that kind), hid:KIND:SERIAL,
// hid:KIND:N (the Nth of that kind, where serials are missing or repeat), or,
// on Linux, the /dev/hidrawN it is reached through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/buses/hid/bridge_kinds.h"

namespace morvane {

inline constexpr std::string_view kBridgePrefix = "hid:";

struct PluggedBridge {
    const BridgeKind* kind = nullptr;
    std::string serial;  // its USB serial number; empty where it has none
    std::string path;    // what the platform opens: /dev/hidraw3, a Windows device path
    // Linux: the kernel's driver for the bridge holds it (it is then never
    // opened through hidraw), and the i2c-dev adapter it made, where there is one.
    bool heldByKernel = false;
    std::string adapter;
    // The road a platform with more than one says: "hidraw"; empty where HID is the only one.
    std::string road;
};

// What names the bridge in every line, and chooses it in MORVANE_DEVICE:
// hid:cp2112:SERIAL, or hid:cp2112:N where its serial is missing or shared.
std::string bridgeDevice(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all);

struct BridgeChoice {
    const BridgeKind* kind = nullptr;  // hid:KIND...
    std::string which;                 // SERIAL or N; empty: the first
    std::string path;                  // or /dev/hidrawN
};

// The bridge MORVANE_DEVICE names; empty when it names none (an adapter, a socket).
std::optional<BridgeChoice> parseBridgeChoice(std::string_view device);
// The plugged-in bridge a choice names; nullptr when none is.
const PluggedBridge* chosenBridge(const BridgeChoice& choice,
                                  const std::vector<PluggedBridge>& all);

}  // namespace morvane
