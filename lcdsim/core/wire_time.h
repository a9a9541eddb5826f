// How long a transaction of the virtual bus would hold a real I2C wire (its
// clocks counted as wire/bus_time.h counts them), and the order in which the one
// wire that all clients share serves them.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "wire/bus_time.h"

namespace lcd {

// Clocks on the wire, from a transaction's request and answer packets
// (wire/framing.h), counted as wire/bus_time.h counts them; a combined
// transaction adds a repeated start and its address byte again. An address
// nobody acknowledges ends the transaction after that byte; a malformed request
// never reaches the wire.
std::uint64_t wireClocks(std::span<const std::uint8_t> request,
                         std::span<const std::uint8_t> answer);

// Transactions on one wire happen one after another: each starts when it is asked
// for or when the one before it ends, whichever is later.
class BusTimeline {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // When a transaction asked for at `asked`, lasting `duration`, ends.
    TimePoint serve(TimePoint asked, std::chrono::nanoseconds duration);

private:
    TimePoint free_{};
};

}  // namespace lcd
