// The backpack simulated, as the status line and the start-up line say it.
#pragma once

#include <string>

#include "lcdsim/core/packet_receiver.h"
#include "wire/wiring.h"

namespace lcd {

// "PCF8574, wiring data-low, backlight on low"
std::string boardText(const wire::Board& board);

// The board the receiver simulates: its backpack as above, or "AiP31068 (its own
// I2C), PCA9633 backlight at 0x62".
std::string boardText(const PacketReceiver& receiver);

}  // namespace lcd
