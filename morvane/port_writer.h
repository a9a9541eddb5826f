// The bytes a PCF8574 backpack needs to hand nibbles to the controller:
// P0 = RS, P1 = RW (kept low), P2 = E, P3 = backlight (kept on), P4..P7 = D4..D7.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace morvane {

class PortWriter {
public:
    void instruction(std::uint8_t value);
    void data(std::uint8_t value);
    // A lone high nibble of an instruction, for the wake-up before 4-bit mode.
    void instructionNibble(std::uint8_t nibble);

    // The bytes built since the last take, ready for one transaction.
    std::vector<std::uint8_t> take();
    // The port's state is unknown again, as after power-on or a lost bus.
    void forget() { rs_.reset(); }

private:
    void nibble(bool rs, std::uint8_t nibble);

    std::vector<std::uint8_t> bytes_;
    std::optional<bool> rs_;  // what the port's RS pin holds now
};

}  // namespace morvane
