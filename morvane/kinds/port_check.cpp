#include "morvane/kinds/port_check.h"

#include <span>

#include "morvane/kinds/chip_identity.h"

namespace morvane {

PortChecked checkPort(Bus& bus, std::uint8_t address, std::uint8_t asLeft) {
    const PortFlip flip = portFlip(asLeft, address);
    const std::uint8_t flipped[] = {flip.flipped};
    const std::uint8_t back[] = {asLeft};
    if (BusResult result = bus.write(address, flipped); !result) {
        return {result};
    }
    std::uint8_t read = 0;
    if (BusResult result = bus.read(address, std::span(&read, 1)); !result) {
        bus.write(address, back);  // the pin is not left flipped where the bus allows
        return {result};
    }
    if (!flipLanded(flip, read)) {
        return {};
    }
    if (BusResult result = bus.write(address, back); !result) {
        return {result};
    }
    if (BusResult result = bus.read(address, std::span(&read, 1)); !result) {
        return {result};
    }
    return {{}, flipUndone(flip, asLeft, read)};
}

}  // namespace morvane
