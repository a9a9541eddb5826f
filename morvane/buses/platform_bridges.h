// The USB-I2C bridges as this platform reaches them: hidraw on Linux
// (hidraw_bridges.cpp), the HID class driver on Windows (win_hid_bridges.cpp).
#pragma once

#include <vector>

#include "morvane/buses/bus.h"
#include "morvane/buses/hid/plugged_bridges.h"

namespace morvane {

std::vector<PluggedBridge> listPlatformBridges();
// The bridge reached and set up; all: the bridges listed with it, which its name depends on.
OpenResult openPlatformBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                              std::uint8_t address);

}  // namespace morvane
