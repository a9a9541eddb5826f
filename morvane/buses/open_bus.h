// Reaching one named device: a character device is an i2c-dev adapter, a socket
// is the virtual display, and so is tcp:HOST:PORT. On Windows only the last.
#pragma once

#include "morvane/buses/bus.h"

namespace morvane {

// Where the virtual display is looked for when MORVANE_DEVICE is unset: its
// socket on Linux, tcp:127.0.0.1:7840 on Windows.
std::string defaultDevice();

// address only names the display in a failure.
OpenResult openDevice(const std::string& device, std::uint8_t address);

// The virtual display's default socket, trusted only in a directory nobody else
// can enter. Its directory, missing or not private, is refused (Step::refuse).
OpenResult openDefaultSocket(const std::string& path, std::uint8_t address);
// A failure worth saying even as the search goes on: the socket's directory is
// there but others may enter it, or /proc, through which it is reached, is missing.
bool isSocketProblem(const BusError& error);

}  // namespace morvane
