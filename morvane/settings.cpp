#include "settings.h"

#include <cstdlib>

#include "socket_path.h"

namespace morvane {

bool parseAddress(const std::string& text, std::uint8_t& address) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string::npos) {
        return false;
    }
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value > 0x7F) {
        return false;
    }
    address = static_cast<std::uint8_t>(value);
    return true;
}

Settings readSettings(std::int32_t callerAddress) {
    Settings settings;
    settings.address = static_cast<std::uint8_t>((callerAddress >> 1) & 0x7F);
    if (const char* address = std::getenv("MORVANE_ADDRESS"); address && *address) {
        if (!parseAddress(address, settings.address)) {
            settings.problem = std::string("MORVANE_ADDRESS=") + address +
                               " is not a 7-bit address (like 0x27 or 39); it is left unused";
        }
    }
    if (const char* device = std::getenv("MORVANE_DEVICE"); device && *device) {
        settings.device = device;
    } else {
        settings.device = defaultSocketPath();
        settings.defaultDevice = true;
    }
    return settings;
}

}  // namespace morvane
