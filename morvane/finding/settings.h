// The library's settings, from the environment (morvane/finding/variables.h):
//   MORVANE_DEVICE   the bus: /dev/i2c-N, a virtual display's socket, or a USB-I2C
//                    bridge: hid:KIND[:SERIAL|:N], or its /dev/hidrawN
//                    (morvane/buses/hid/plugged_bridges.h)
//   MORVANE_ADDRESS  the module's 7-bit address (0x27 or 39), over the caller's
//   MORVANE_WIRING   the backpack: a wiring's name or a map of pins (wire/wiring.h);
//                    unset, it is found by reading back
//   MORVANE_BACKLIGHT  high or low: the level that lights the backlight
//   MORVANE_REFRESH  SECONDS: everything written again that often, on any board
//   MORVANE_CONTRAST 0-63: an ST7032i's contrast, which its panel needs set
//   MORVANE_CONTROLLER us2066, st7032 or aip31068: the controller at the address
//                    MORVANE_ADDRESS sets, driven as named, not identified
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wire/wiring.h"

namespace morvane {

// A setting that cannot be used, and so is not.
struct SettingProblem {
    std::string_view variable;  // or kCallersAddress
    std::string value;
    std::string problem;  // what is wrong with value, as a phrase
};

// The caller's own value, LCD_Init's argument, when it is the one refused.
inline constexpr std::string_view kCallersAddress = "LCD_Init";

// MORVANE_CONTRAST's range: the ST7032's six contrast bits. Unset, 32 (C5C4 = 10,
// C3-C0 = 0), what 3.3 V COG modules' sheets give.
inline constexpr int kHighestContrast = 63;
inline constexpr std::uint8_t kDefaultContrast = 32;

// A controller with its own I2C interface, as MORVANE_CONTROLLER names it (the
// names lcdsim's --controller takes): a US2066 whose reads tell it from no
// graphic OLED can be chosen so.
enum class NamedController { us2066, st7032, aip31068 };

struct Settings {
    std::string device;
    bool defaultDevice = false;  // MORVANE_DEVICE unset: the display is looked for
    std::uint8_t address = 0;
    bool addressSet = false;           // MORVANE_ADDRESS chose it: never switched
    bool addressUsable = true;         // false: neither the caller nor MORVANE_ADDRESS gave one
    std::optional<wire::Board> board;  // MORVANE_WIRING; empty: detected
    std::optional<bool> backlightActiveHigh;      // MORVANE_BACKLIGHT
    std::optional<std::chrono::seconds> refresh;  // MORVANE_REFRESH; empty: off
    std::uint8_t contrast = kDefaultContrast;     // MORVANE_CONTRAST
    std::optional<NamedController> controller;    // MORVANE_CONTROLLER, with MORVANE_ADDRESS
    std::vector<SettingProblem> problems;
};

// The longest MORVANE_REFRESH: a day.
inline constexpr std::chrono::seconds kLongestRefresh{86400};

// callerAddress is the 8-bit bus address the caller gave: 0x70 is the slave 0x38.
Settings readSettings(std::int32_t callerAddress);

}  // namespace morvane
