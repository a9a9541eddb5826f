// Which board is behind the chosen address, its expander identified: through a
// PCF8574, the wiring under which the controller reads back the address it was
// given; an MCP23008 board cannot be read back. Runs once the address is chosen and before the
// initialisation, which resynchronises the controller whatever the probes left.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "morvane/bus.h"
#include "morvane/settings.h"
#include "wire/wiring.h"

namespace morvane {

// How a wiring named by MORVANE_WIRING disagreed with what the board showed.
enum class Disagreement {
    none,
    otherExpander,     // the board's expander is the other one
    otherWiring,       // another wiring reads back: readsBackAs
    nothingReadsBack,  // no known wiring reads back
};

struct Detection {
    BusResult result;                                   // a bus that failed on the way
    wire::Expander expander = wire::Expander::pcf8574;  // the one that answered
    wire::Board board;                                  // the board to drive
    bool readsBack = false;
    Disagreement disagreement = Disagreement::none;
    wire::Board readsBackAs;  // for Disagreement::otherWiring
};

// A board whose controller the library can read: RW wired, through a PCF8574.
bool canReadBack(const wire::Board& board);

// wait sleeps for the controller (the caller counts it).
using Wait = std::function<void(std::chrono::microseconds)>;
// expander is the one identified at address (morvane/backpack_check.h).
Detection detectBoard(Bus& bus, std::uint8_t address, wire::Expander expander,
                      const Settings& settings, const Wait& wait);

// The transactions that make an MCP23008 a backpack's port: its pointer held
// on OLAT, the latch low, then the wired pins outputs.
BusResult setUpMcp23008(Bus& bus, std::uint8_t address, const wire::Wiring& wiring);

}  // namespace morvane
