// Every line the library says, worded from what was decided: the lines README
// and libmorvane(3) list. The deciding code returns plain values; only this
// file turns them into sentences.
#pragma once

#include <string>
#include <vector>

#include "morvane/api/work_queue.h"
#include "morvane/buses/bus.h"
#include "morvane/finding/discovery.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/board_detection.h"

namespace morvane::messages {

// "DEVICE: cannot write to the display at 0x27: REASON", as i2c-tools would say it.
std::string busFailure(const BusError& error);

// Which road a bridge is driven by, where a platform has two (hidraw, or the
// i2c-dev adapter its kernel driver made).
std::string road(const BridgeRoad& road);

// How the display was found (when not where it was asked for), or why it was not.
std::vector<std::string> search(const SearchResult& search);

// What board was found, unless it is the common one reading back: empty then.
// For a controller with its own I2C interface, the line below.
std::string board(const Detection& detection, const Settings& settings, const Bus& bus,
                  std::uint8_t address, std::optional<std::uint8_t> backlightChip = std::nullopt);

// MORVANE_WIRING names a wiring of another kind of expander than the one found:
// refused, with the wirings that fit.
std::string otherKindRefused(const Detection& detection, const Bus& bus, std::uint8_t address);

// A controller with its own I2C interface, found: what it is, and that what it
// shows is not checked (MORVANE_REFRESH writes it again instead).
std::string controllerBoard(const ModuleKind& kind, std::optional<std::uint8_t> backlightChip,
                            const Settings& settings, const Bus& bus, std::uint8_t address);

// Said once, when the longest write an adapter takes has been learned.
std::string lengthLimit(const Bus& bus, std::size_t limit);

// The settings left unused and why, in one line; empty when there are none.
std::string settingProblems(const std::vector<SettingProblem>& problems);

// The display in use, on device at address, went away and is not found again:
// that, and what stands in its way there, if anything; the rest of the search
// is no news. Looked for again every `interval`.
std::vector<std::string> wentAway(const std::string& device, const std::string& name,
                                  std::uint8_t address, const SearchResult& search,
                                  std::chrono::seconds interval);

// The display that went away answers again.
std::string answersAgain(const Bus& bus, std::uint8_t address);

// The idle check found the display had lost what it showed, and showed it again.
std::string shownAgain(const Bus& bus, std::uint8_t address);

// A print longer than the queue's bound, of which `sent` characters go: the
// dropped ones in its middle would not change what the glass shows.
std::string printShortened(std::size_t dropped, std::size_t sent);

// The idle check found the display in order, showing what another program wrote.
std::string otherProgramWrote(const Bus& bus, std::uint8_t address);

// Another program held the display for `waited`: this one went on without waiting.
std::string heldBack(const Bus& bus, std::uint8_t address, std::chrono::milliseconds waited);

// What the exit left unsent after waiting `waited`, on the device last reached
// and its kernel name (device empty: none was reached).
std::string leftAtExit(const Unsent& left, const std::string& device, const std::string& name,
                       std::chrono::milliseconds waited);
// The exit came during a call into the library that held its queue (exit()
// from a signal handler): what was queued is dropped at once.
std::string leftAtExitDuringCall(const Unsent& left, const std::string& device,
                                 const std::string& name);

}  // namespace morvane::messages
