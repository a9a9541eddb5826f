#include "morvane/settings.h"

#include <cstdlib>

#include "wire/address.h"
#include "wire/printable.h"
#include "wire/socket_path.h"

namespace morvane {

namespace {

void addProblem(Settings& settings, const std::string& problem) {
    settings.problem += (settings.problem.empty() ? "" : "; ") + problem;
}

}  // namespace

Settings readSettings(std::int32_t callerAddress) {
    Settings settings;
    settings.address = static_cast<std::uint8_t>((callerAddress >> 1) & 0x7F);
    if (const char* address = std::getenv("MORVANE_ADDRESS"); address && *address) {
        const wire::ParsedAddress parsed = wire::parseAddress(address);
        if (parsed.address) {
            settings.address = *parsed.address;
            settings.addressSet = true;
        } else {
            addProblem(settings, std::string("MORVANE_ADDRESS=") + address + " is " +
                                     parsed.problem + "; it is left unused");
        }
    }
    if (const char* wiring = std::getenv("MORVANE_WIRING"); wiring && *wiring) {
        const wire::ParsedBoard parsed = wire::parseBoard(wiring);
        if (parsed.board) {
            settings.board = parsed.board;
        } else {
            addProblem(settings, "MORVANE_WIRING=" + wire::printable(wiring) + " is " +
                                     parsed.problem + "; the wiring is found by reading back");
        }
    }
    if (const char* level = std::getenv("MORVANE_BACKLIGHT"); level && *level) {
        settings.backlightActiveHigh = wire::parseActiveHigh(level);
        if (!settings.backlightActiveHigh) {
            addProblem(settings, "MORVANE_BACKLIGHT=" + wire::printable(level) +
                                     " is neither high nor low; it is left unused");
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
