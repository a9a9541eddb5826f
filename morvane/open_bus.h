// Chooses the bus by what the device is: a character device is an i2c-dev
// adapter, a socket is the virtual display.
#pragma once

#include "morvane/bus.h"
#include "morvane/settings.h"

namespace morvane {

OpenedBus openBus(const Settings& settings);

}  // namespace morvane
