// What the glass shows, as text: one line per row between "|", in UTF-8 as the
// ROM draws each code, then "cursor ROW,COL MODE display on|off", then a blank line.
#pragma once

#include <string>

#include "lcdsim/model/controller.h"
#include "lcdsim/model/geometry.h"

namespace lcd {

std::string frameText(const Controller& controller, Geometry geometry);

}  // namespace lcd
