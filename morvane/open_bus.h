// Reaching one named device: a character device is an i2c-dev adapter, a socket
// is the virtual display.
#pragma once

#include "morvane/bus.h"

namespace morvane {

// address only names the display in a failure.
OpenedBus openDevice(const std::string& device, std::uint8_t address);

// The virtual display's default socket, trusted only in a directory nobody else
// can enter. refused is set when it is there but not private.
OpenedBus openDefaultSocket(const std::string& path, std::uint8_t address, bool& refused);

}  // namespace morvane
