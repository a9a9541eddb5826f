// What the glass shows, as text: one line per row between "|", in UTF-8 as the
// ROM draws each code, then "cursor ROW,COL MODE display on|off", then a blank line.
#pragma once

#include <string>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/controller.h"
#include "lcdsim/model/geometry.h"
#include "lcdsim/model/module.h"

namespace lcd {

std::string frameText(const Controller& controller, Geometry geometry);

// What the receiver's display shows: as above, its text blank where the glass
// shows none ("display unpowered" where the controller is on but its panel has
// no drive voltage), then an MCP23017 plate's line (lcdsim/core/plate_text.h),
// or with a backlight chip "backlight #rrggbb", after the cursor's line.
std::string frameText(const PacketReceiver& receiver, Geometry geometry);
// The same for a module alone.
std::string frameText(const Module& module, Geometry geometry);

}  // namespace lcd
