// The backpack simulated, as the status line and the start-up line say it.
#pragma once

#include <string>

#include "wire/wiring.h"

namespace lcd {

// "PCF8574, wiring data-low, backlight on low"
std::string boardText(const wire::Board& board);

}  // namespace lcd
