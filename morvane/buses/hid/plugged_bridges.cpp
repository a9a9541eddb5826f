#include "morvane/buses/hid/plugged_bridges.h"

#include <algorithm>

namespace morvane {

namespace {

// The bridges of one kind, in the platform's order.
std::vector<const PluggedBridge*> ofKind(const BridgeKind* kind,
                                         const std::vector<PluggedBridge>& all) {
    std::vector<const PluggedBridge*> found;
    for (const PluggedBridge& bridge : all) {
        if (bridge.kind == kind) {
            found.push_back(&bridge);
        }
    }
    return found;
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.size() < 4 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A hidraw node's path: its file named hidrawN (/dev/hidraw3).
bool isHidrawPath(std::string_view path) {
    constexpr std::string_view kHidraw = "hidraw";
    const auto slash = path.rfind('/');
    const std::string_view file = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    return slash != std::string_view::npos && file.substr(0, kHidraw.size()) == kHidraw &&
           isNumber(file.substr(kHidraw.size()));
}

}  // namespace

std::string bridgeDevice(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all) {
    const std::vector<const PluggedBridge*> same = ofKind(bridge.kind, all);
    const auto shared = std::count_if(same.begin(), same.end(), [&](const PluggedBridge* other) {
        return other->serial == bridge.serial;
    });
    std::string device = std::string(kBridgePrefix) + std::string(bridge.kind->word) + ":";
    if (!bridge.serial.empty() && shared == 1) {
        return device + bridge.serial;
    }
    const auto place = std::find(same.begin(), same.end(), &bridge) - same.begin();
    return device + std::to_string(place + 1);
}

std::optional<BridgeChoice> parseBridgeChoice(std::string_view device) {
    if (isHidrawPath(device)) {
        return BridgeChoice{nullptr, {}, std::string(device)};
    }
    if (device.substr(0, kBridgePrefix.size()) != kBridgePrefix) {
        return std::nullopt;
    }
    device.remove_prefix(kBridgePrefix.size());
    const std::string_view word = device.substr(0, device.find(':'));
    BridgeChoice choice;
    choice.kind = bridgeKindNamed(word);
    if (word.size() < device.size()) {
        choice.which = device.substr(word.size() + 1);
    }
    return choice;
}

const PluggedBridge* chosenBridge(const BridgeChoice& choice,
                                  const std::vector<PluggedBridge>& all) {
    if (!choice.path.empty()) {
        const auto found = std::find_if(
            all.begin(), all.end(), [&](const PluggedBridge& b) { return b.path == choice.path; });
        return found == all.end() ? nullptr : &*found;
    }
    if (!choice.kind) {
        return nullptr;
    }
    const std::vector<const PluggedBridge*> same = ofKind(choice.kind, all);
    if (same.empty()) {
        return nullptr;
    }
    if (choice.which.empty()) {
        return same.front();
    }
    for (const PluggedBridge* bridge : same) {
        if (bridge->serial == choice.which) {
            return bridge;
        }
    }
    if (isNumber(choice.which)) {
        const auto place = std::stoul(choice.which);
        if (place >= 1 && place <= same.size()) {
            return same[place - 1];
        }
    }
    return nullptr;
}

}  // namespace morvane
