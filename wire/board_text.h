// A board as the library's and lcdsim's lines word it:
//   wiring data-low, backlight on low
//   wiring common (MORVANE_WIRING), backlight on high (MORVANE_BACKLIGHT)
#pragma once

#include <string>
#include <string_view>

#include "wire/wiring.h"

namespace wire {

// Where the wiring and the backlight's level came from, when that is worth
// saying; an empty note says nothing.
struct BoardNotes {
    std::string_view wiring = {};
    std::string_view level = {};
};

// "wiring NAME[ (NOTE)], backlight on LEVEL[ (NOTE)]"; without the backlight's
// part when the board has no backlight pin.
std::string boardText(const Board& board, BoardNotes notes = {});

}  // namespace wire
