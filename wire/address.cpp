#include "wire/address.h"

#include <cstdio>
#include <cstdlib>

namespace wire {

ParsedAddress parseAddress(std::string_view text) {
    const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits(isHex ? text.substr(2) : text);
    if (digits.empty() || digits.find_first_not_of(isHex ? "0123456789abcdefABCDEF"
                                                         : "0123456789") != std::string::npos) {
        return {std::nullopt, "not a 7-bit address (like 0x27 or 39)"};
    }
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, isHex ? 16 : 10);
    if (value > 0x7F) {
        return {std::nullopt, "not a 7-bit address (like 0x27 or 39)"};
    }
    const auto address = static_cast<std::uint8_t>(value);
    if (isReservedAddress(address)) {
        return {std::nullopt, kReservedAddress};
    }
    return {address, {}};
}

ParsedAddress busAddress(std::int32_t eightBit) {
    if (eightBit < 0 || eightBit > 0xFF) {
        return {std::nullopt, std::to_string(eightBit) +
                                  " is not an 8-bit bus address (112, 0x70, is the slave 0x38)"};
    }
    const auto address = static_cast<std::uint8_t>(eightBit >> 1);
    if (isReservedAddress(address)) {
        return {std::nullopt, hex(address) + " is " + kReservedAddress};
    }
    return {address, {}};
}

bool isReservedAddress(std::uint8_t address) {
    return address <= 0x07 || address >= 0x78;
}

std::string hex(std::uint8_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", address);
    return text;
}

}  // namespace wire
