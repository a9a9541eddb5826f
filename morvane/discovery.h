// Finding the display: which bus, and which address on it.
//
// Bus: the one MORVANE_DEVICE names; otherwise the virtual display's socket when
// one answers there, else every i2c-dev adapter a module could be plugged into.
// Address: the one asked for; when nothing answers there and no address was
// set, the one backpack found in 0x20-0x27 or 0x38-0x3F. Addresses are only
// probed, with a one-byte read that merely samples an expander's pins: nothing
// is written anywhere before the display's address is chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "morvane/adapters.h"
#include "morvane/bus.h"
#include "morvane/settings.h"

namespace morvane {

struct System {
    std::function<std::vector<Adapter>()> adapters = [] { return listAdapters(); };
    std::function<OpenedBus(const std::string&, std::uint8_t)> openDevice;
    std::function<OpenedBus(const std::string&, std::uint8_t, bool&)> openDefaultSocket;
};

// The machine as it is.
System realSystem();

OpenedBus findDisplay(const Settings& settings, const System& system = realSystem());

// The addresses a backpack's expander comes at: a PCF8574 or MCP23008 at
// 0x20-0x27, a PCF8574A at 0x38-0x3F.
inline constexpr std::uint8_t kBackpackRanges[][2] = {{0x20, 0x27}, {0x38, 0x3F}};

}  // namespace morvane
