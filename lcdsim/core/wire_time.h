// How long a transaction of the virtual bus would hold a real I2C wire, and the
// order in which the one wire that all clients share serves them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace lcd {

// Clocks on the wire, from a transaction's request and answer packets
// (wire/framing.h): 9 a byte (8 bits and the acknowledge), the address byte
// included, and one each for start and stop; a combined transaction adds a
// repeated start and its address byte again. An address nobody acknowledges ends
// the transaction after that byte; a malformed request never reaches the wire.
std::uint64_t wireClocks(std::span<const std::uint8_t> request,
                         std::span<const std::uint8_t> answer);

// Those clocks at hz, rounded up to the nanosecond.
std::chrono::nanoseconds wireTime(std::uint64_t clocks, std::uint32_t hz);

// Transactions on one wire happen one after another: each starts when it is asked
// for or when the one before it ends, whichever is later.
class BusTimeline {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A wire that is free from freeFrom on.
    explicit BusTimeline(TimePoint freeFrom = {}) : free_(freeFrom) {}

    // When a transaction asked for at `asked`, lasting `duration`, ends.
    TimePoint serve(TimePoint asked, std::chrono::nanoseconds duration);

private:
    TimePoint free_{};
};

// The transactions on the one wire, in the order they hold it, each with the
// answer its client (a descriptor) gets when it ends. A client that goes takes
// its transactions off the wire, and those after them move up.
class WireQueue {
public:
    using TimePoint = BusTimeline::TimePoint;

    struct Transaction {
        int client;
        std::vector<std::uint8_t> answer;
        TimePoint asked;
        std::chrono::nanoseconds duration;
        TimePoint ends;
    };

    // Puts a transaction on the wire after those already there; returns when it ends.
    TimePoint add(int client, std::vector<std::uint8_t> answer, TimePoint asked,
                  std::chrono::nanoseconds duration);

    // Takes off the transactions that have ended by now, in order.
    std::vector<Transaction> takeEnded(TimePoint now);

    // The client went at `now`: its transactions leave the wire, one under way
    // there is cut short, and the wire time they would have taken is given back.
    void drop(int client, TimePoint now);

    // When the first transaction on the wire ends; nothing when the wire is idle.
    std::optional<TimePoint> nextEnd() const;

private:
    BusTimeline timeline_;
    std::deque<Transaction> queue_;
};

}  // namespace lcd
