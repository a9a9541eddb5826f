// Where a virtual adapter's transactions go: one packet of the virtual bus
// (wire/framing.h) out, its answer back.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace lcdrun {

struct WireAnswer {
    int error = 0;                    // an errno when no answer came
    std::vector<std::uint8_t> bytes;  // the answer packet
};

class BusWire {
public:
    virtual ~BusWire() = default;
    virtual WireAnswer transact(std::span<const std::uint8_t> request) = 0;
};

}  // namespace lcdrun
