// Which board is behind the chosen address, its kind identified: for a kind
// whose boards can be read, the wiring under which the controller reads back
// the address it was given; other boards are driven as their kind's first
// wiring says. Runs once the address is chosen and before the initialisation,
// which resynchronises the controller whatever the probes left.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "morvane/buses/bus.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/module_kinds.h"
#include "wire/wiring.h"

namespace morvane {

// How a wiring named by MORVANE_WIRING disagreed with what the board showed.
enum class Disagreement {
    none,
    otherKind,         // the board is of another kind than the one identified
    otherWiring,       // another wiring reads back: readsBackAs
    nothingReadsBack,  // no known wiring reads back
};

struct Detection {
    BusResult result;                  // a bus that failed on the way
    const ModuleKind* kind = nullptr;  // the one that answered
    wire::Board board;                 // the board to drive
    bool readsBack = false;
    Disagreement disagreement = Disagreement::none;
    wire::Board readsBackAs;  // for Disagreement::otherWiring
};

// A board whose controller the library can read: RW wired, through an
// expander whose reads give the pins.
bool canReadBack(const wire::Board& board);

// wait sleeps for the controller (the caller counts it).
using Wait = std::function<void(std::chrono::microseconds)>;
// kind is the one identified at address (identifyModule).
Detection detectBoard(Bus& bus, std::uint8_t address, const ModuleKind& kind,
                      const Settings& settings, const Wait& wait);

}  // namespace morvane
