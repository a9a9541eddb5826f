// The system's reason for an errno value, in the same words on every system:
// on Windows the C library knows no words for the network's codes.
#pragma once

#include <string>

namespace morvane::messages {

std::string systemReason(int error);

}  // namespace morvane::messages
