// How a backpack's expander pins reach the controller: which pin is RS, RW, E,
// each of D4-D7 and the backlight, and the backlight's active level.
#pragma once

#include <array>
#include <cstdint>

namespace wire {

struct Wiring {
    std::uint8_t rs = 0;  // each a one-bit mask on the expander's 8-bit port
    std::uint8_t rw = 0;  // 0: not wired (held low on the board)
    std::uint8_t enable = 0;
    std::array<std::uint8_t, 4> data{};  // D4, D5, D6, D7
    std::uint8_t backlight = 0;          // 0: not wired
    bool backlightActiveHigh = true;

    // The port value that puts nibble on D4-D7 with the given RS and E, RW low.
    constexpr std::uint8_t port(bool rsHigh, std::uint8_t nibble, bool enableHigh,
                                bool backlightOn) const {
        std::uint8_t value = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (nibble & (1 << bit)) {
                value |= data[static_cast<std::size_t>(bit)];
            }
        }
        if (rsHigh) {
            value |= rs;
        }
        if (enableHigh) {
            value |= enable;
        }
        if (backlightOn == backlightActiveHigh) {
            value |= backlight;
        }
        return value;
    }
    // The nibble D4-D7 carry in a port value.
    constexpr std::uint8_t nibble(std::uint8_t port) const {
        std::uint8_t value = 0;
        for (int bit = 0; bit < 4; ++bit) {
            if (port & data[static_cast<std::size_t>(bit)]) {
                value |= static_cast<std::uint8_t>(1 << bit);
            }
        }
        return value;
    }
    constexpr bool backlightOn(std::uint8_t port) const {
        return backlight && static_cast<bool>(port & backlight) == backlightActiveHigh;
    }
};

// The PCF8574 backpack most modules at 0x27 and 0x3F carry:
// P0 RS, P1 RW, P2 E, P3 backlight (on high), P4-P7 D4-D7.
inline constexpr Wiring kCommonWiring{0x01, 0x02, 0x04, {0x10, 0x20, 0x40, 0x80}, 0x08, true};

}  // namespace wire
