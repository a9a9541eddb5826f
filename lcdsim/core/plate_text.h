// The MCP23017 RGB plate's backlight colour and held buttons, as --dump's line
// and the window say them: "backlight white, held Up, Select".
#pragma once

#include <string>

#include "lcdsim/model/module.h"

namespace lcd {

// "off", "red", "green", "blue", "yellow", "magenta", "cyan" or "white".
std::string backlightColour(const Module& module);

// "none", or the held buttons' names, "Up, Select".
std::string heldButtons(const Module& module);

// "backlight white, held none\n" for a plate; empty for any other board.
std::string plateLine(const Module& module);

}  // namespace lcd
