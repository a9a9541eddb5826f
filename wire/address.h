// I2C slave addresses as people write them and as messages show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

struct ParsedAddress {
    std::optional<std::uint8_t> address;
    std::string problem;  // why text is not a usable address, as a phrase
};

// A 7-bit address written as hex with 0x (0x27) or decimal (39). The two reserved
// groups, 0x00-0x07 and 0x78-0x7F, are refused as i2c-tools refuses them.
ParsedAddress parseAddress(std::string_view text);

bool isReservedAddress(std::uint8_t address);

// "0x27"
std::string hex(std::uint8_t address);

}  // namespace wire
