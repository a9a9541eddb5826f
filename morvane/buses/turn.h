// One unit's turn on a display that other programs drive too: its lock
// (morvane/buses/exclusion.h), with one wait for all the units on the bus.
// A program stopped while holding the display holds this one back once, for
// kExclusionLimit: once a unit has waited that long, the next ones on that
// address go on at once, until one takes the lock again. So the search's
// units and the connection's that follow wait 2 s in all, not 2 s each.
#pragma once

#include <cstdint>
#include <optional>

#include "morvane/buses/bus.h"
#include "morvane/buses/exclusion.h"

namespace morvane {

class Turn {
public:
    Turn(Bus& bus, std::uint8_t address);
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    bool waitedOut() const { return unit_.waitedOut(); }
    bool contended() const { return unit_.contended(); }
    std::optional<std::uint64_t> count() const { return unit_.count(); }
    void forget() { unit_.forget(); }

private:
    Exclusive unit_;
};

}  // namespace morvane
