// The library's settings, from the environment:
//   MORVANE_DEVICE   the bus: /dev/i2c-N, or a virtual display's socket
//   MORVANE_ADDRESS  the module's 7-bit address (0x27 or 39), over the caller's
#pragma once

#include <cstdint>
#include <string>

namespace morvane {

struct Settings {
    std::string device;
    bool defaultDevice = false;  // MORVANE_DEVICE unset: the display is looked for
    std::uint8_t address = 0;
    bool addressSet = false;  // MORVANE_ADDRESS chose it: never switched
    std::string problem;      // a setting that could not be used
};

// callerAddress is the 8-bit bus address the caller gave: 0x70 is the slave 0x38.
Settings readSettings(std::int32_t callerAddress);

}  // namespace morvane
