// The library's settings, read from the environment: every name in one list,
// which the settings code, the messages and the manual page's check all use.
#pragma once

#include <array>
#include <string_view>

namespace morvane::variables {

inline constexpr std::string_view kDevice = "MORVANE_DEVICE";
inline constexpr std::string_view kAddress = "MORVANE_ADDRESS";
inline constexpr std::string_view kWiring = "MORVANE_WIRING";
inline constexpr std::string_view kBacklight = "MORVANE_BACKLIGHT";
inline constexpr std::string_view kRefresh = "MORVANE_REFRESH";
inline constexpr std::string_view kContrast = "MORVANE_CONTRAST";
inline constexpr std::string_view kController = "MORVANE_CONTROLLER";

inline constexpr std::array kAll{kDevice,  kAddress,  kWiring,    kBacklight,
                                 kRefresh, kContrast, kController};

}  // namespace morvane::variables
