// The controllers with their own I2C interface: where each answers, whether it
// can be read, how it is initialised and how long each step takes, and where
// its lines start. The five operations' addresses are the HD44780's (0 and 64
// the first and second lines' starts, 20 and 84 a 20x4's third and fourth);
// each controller puts them where its own lines start.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/settings.h"

namespace morvane {

using namespace std::chrono_literals;

// One instruction and how long the controller needs before the next.
struct TimedInstruction {
    std::uint8_t instruction;
    std::chrono::microseconds wait;
};

enum class ControlByteKind {
    // An ST7032i or an AiP31068 at 0x3E: neither can be read, so they are not
    // told apart; the ST7032's initialisation serves both.
    st7032OrAip31068,
    us2066,  // or an SSD1311
};

struct ControlByteController {
    ControlByteKind kind;
    std::string_view name;  // as the found line says it: "an ST7032i or AiP31068"
    std::span<const std::uint8_t> addresses;
    bool readable;  // the busy flag, the counter and the RAM over I2C
    std::vector<TimedInstruction> (*initialisation)(const Settings& settings);
    std::chrono::microseconds clearTime;
    // The controller's DDRAM address for an HD44780 one.
    std::uint8_t (*address)(std::uint8_t hd44780Address);
};

const ControlByteController& controlByteController(ControlByteKind kind);

// The name with its backlight chip: "an AiP31068 with a PCA9633 backlight at
// 0x62" — an ST7032i board has none, so a chip found names the AiP31068.
std::string describe(const ControlByteController& controller,
                     std::optional<std::uint8_t> backlightChip);

}  // namespace morvane
