// What the glass shows, as text: one line per row between "|", in UTF-8 as the
// ROM draws each code, then "cursor ROW,COL MODE display on|off", then a blank line.
#pragma once

#include <string>

#include "lcdsim/model/controller.h"
#include "lcdsim/model/geometry.h"
#include "lcdsim/model/module.h"

namespace lcd {

std::string frameText(const Controller& controller, Geometry geometry);

// The module's frame for --dump: frameText, with an MCP23017 plate's line
// (lcdsim/core/plate_text.h) before the blank line.
std::string dumpFrame(const Module& module, Geometry geometry);

}  // namespace lcd
