#include "morvane/buses/turn.h"

#include <chrono>

namespace morvane {

Turn::Turn(Bus& bus, std::uint8_t address)
    : unit_(bus.lockFile(address),
            bus.othersStalled(address) ? std::chrono::milliseconds{0} : kExclusionLimit) {
    bus.setOthersStalled(address, unit_.waitedOut());
}

}  // namespace morvane
