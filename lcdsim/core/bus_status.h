// What lcdsim says about its bus, in its status line and its start line.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "lcdsim/core/packet_receiver.h"

namespace lcd {

// "0x50, 0x68"
std::string addressList(const std::set<std::uint8_t>& addresses);

// "answers at 0x38 · other devices at 0x50 · 12 transactions, 80 bytes ·
// nothing answers at 0x27", the parts after the first only when they apply.
std::string statusLine(const PacketReceiver& receiver);

}  // namespace lcd
