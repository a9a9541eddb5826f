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

// The 8-bit form a caller may give (the 7-bit address shifted left, the read bit
// ignored), under the same rule.
ParsedAddress busAddress(std::int32_t eightBit);

bool isReservedAddress(std::uint8_t address);
inline constexpr const char* kReservedAddress =
    "a reserved address: 0x00-0x07 and 0x78-0x7F are kept for the bus itself";

// "0x27"
std::string hex(std::uint8_t address);

}  // namespace wire
