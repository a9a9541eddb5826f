#include "morvane/settings.h"

#include <cstdlib>

#include "wire/address.h"
#include "wire/socket_path.h"

namespace morvane {

Settings readSettings(std::int32_t callerAddress) {
    Settings settings;
    settings.address = static_cast<std::uint8_t>((callerAddress >> 1) & 0x7F);
    if (const char* address = std::getenv("MORVANE_ADDRESS"); address && *address) {
        const wire::ParsedAddress parsed = wire::parseAddress(address);
        if (parsed.address) {
            settings.address = *parsed.address;
            settings.addressSet = true;
        } else {
            settings.problem = std::string("MORVANE_ADDRESS=") + address + " is " + parsed.problem +
                               "; it is left unused";
        }
    }
    if (const char* device = std::getenv("MORVANE_DEVICE"); device && *device) {
        settings.device = device;
    } else {
        settings.device = wire::defaultSocketPath();
        settings.defaultDevice = true;
    }
    return settings;
}

}  // namespace morvane
