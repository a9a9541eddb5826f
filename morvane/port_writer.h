// The bytes a backpack's expander needs to hand nibbles to the controller through
// a wiring (wire/wiring.h): RW kept low, the backlight kept on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "wire/wiring.h"

namespace morvane {

class PortWriter {
public:
    explicit PortWriter(wire::Wiring wiring = wire::kCommonWiring) : wiring_(wiring) {}

    void instruction(std::uint8_t value);
    void data(std::uint8_t value);
    // A lone high nibble of an instruction, for the wake-up before 4-bit mode.
    void instructionNibble(std::uint8_t nibble);

    // The bytes built since the last take, ready for one transaction.
    std::vector<std::uint8_t> take();
    // How many data bytes fit, after what is built, in a transaction of
    // budget bytes: four port bytes each, and one for RS to settle first.
    std::size_t dataFitting(std::size_t budget) const;

private:
    void nibble(bool rs, std::uint8_t nibble);

    wire::Wiring wiring_;
    std::vector<std::uint8_t> bytes_;
    std::optional<bool> rs_;  // what the port's RS pin holds now
};

}  // namespace morvane
