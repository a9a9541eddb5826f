// The library's settings, from the environment:
//   MORVANE_DEVICE   the bus: /dev/i2c-N, or a virtual display's socket
//   MORVANE_ADDRESS  the module's 7-bit address (0x27 or 39), over the caller's
//   MORVANE_WIRING   the backpack: common, rs-e-swapped, data-low, mcp23008, or
//                    a map of pins (wire/wiring.h); unset, it is found by reading back
//   MORVANE_BACKLIGHT  high or low: the level that lights the backlight
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/wiring.h"

namespace morvane {

struct Settings {
    std::string device;
    bool defaultDevice = false;  // MORVANE_DEVICE unset: the display is looked for
    std::uint8_t address = 0;
    bool addressSet = false;                  // MORVANE_ADDRESS chose it: never switched
    std::optional<wire::Board> board;         // MORVANE_WIRING; empty: detected
    std::optional<bool> backlightActiveHigh;  // MORVANE_BACKLIGHT
    std::string problem;                      // settings that could not be used
};

// callerAddress is the 8-bit bus address the caller gave: 0x70 is the slave 0x38.
Settings readSettings(std::int32_t callerAddress);

}  // namespace morvane
