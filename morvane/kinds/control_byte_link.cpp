#include "morvane/kinds/control_byte_link.h"

#include "wire/control_byte.h"

namespace morvane {

namespace cb = wire::control_byte;

void ControlByteLink::add(bool data, std::uint8_t value) {
    if (runs_.empty() || runs_.back().data != data) {
        runs_.push_back({data, {}});
    }
    runs_.back().bytes.push_back(value);
}

// A data run of its own, its control byte first.
std::size_t ControlByteLink::dataFitting(std::size_t budget) const {
    return budget > 1 ? budget - 1 : 0;
}

// An instruction amid data is a transaction of its own (the address byte, its
// control byte, the instruction), and the data after it another (the address
// byte, the data stream's control byte).
Link::Costs ControlByteLink::costs() const {
    return {.character = 1, .instruction = 3, .backToData = 2};
}

BusResult ControlByteLink::flush() {
    std::vector<Run> runs = std::move(runs_);
    runs_.clear();
    for (const Run& run : runs) {
        const std::uint8_t control = run.data ? cb::kDataStream : cb::kCommandStream;
        if (BusResult sent = bus_.send(address_, run.bytes, control); !sent) {
            return sent;
        }
    }
    return {};
}

}  // namespace morvane
