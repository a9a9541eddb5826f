// The chosen display put to the test, under its lock: its RAM read back where
// the board lets it, Return Home's busy time, the backlight off and on once.
// Everything it changes is put back: a CGRAM character whose code is nowhere
// in DDRAM, so that the glass never shows the pattern, and the counter.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "morvane/buses/bus.h"
#include "morvane/kinds/board_detection.h"
#include "morvane/kinds/module_kinds.h"

namespace probe {

// What the HD44780U datasheet gives Return Home at 270 kHz.
inline constexpr std::chrono::microseconds kReturnHomeTime{1520};
// A controller still busy this long after Return Home has stopped.
inline constexpr std::chrono::milliseconds kBusyGivenUp{100};
// How long the backlight stays off: long enough for a person to see it.
inline constexpr std::chrono::milliseconds kBacklightOff{400};

struct DisplayTest {
    morvane::BusResult result;              // a bus that failed on the way
    bool expander = false;                  // a backpack; false: a controller with its own I2C
    bool readable = false;                  // the board's RW is wired and its pins read
    bool readsBack = false;                 // a wiring read back the address it was given
    bool readsSteady = true;                // DDRAM read twice gave the same bytes
    std::optional<std::uint8_t> character;  // the CGRAM code tested
    bool everyCodeShown = false;            // all eight are in DDRAM: CGRAM not tested
    bool ramHolds = false;                  // the pattern written read back
    bool nibbleLost = false;                // it read back with its halves swapped
    bool putBack = false;                   // the character read back as found, after
    std::optional<std::chrono::microseconds> busyFor;  // Return Home, until the flag cleared
    std::chrono::microseconds oneRead{};               // a busy-flag read on this bus
    bool stillBusy = false;                            // not clear after kBusyGivenUp
    bool backlightSwitched = false;
};

DisplayTest testDisplay(morvane::Bus& bus, std::uint8_t address, const morvane::ModuleKind& kind,
                        const morvane::Detection& detection);

// What the test found wrong with the display (not with the probe's reach of it).
bool foundAFault(const DisplayTest& test);

}  // namespace probe
