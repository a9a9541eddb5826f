// The link to a controller with its own I2C interface: each write led by a
// control byte (wire/control_byte.h), instructions as a command stream, data as
// a data stream. What is built goes out at the flush, each run of one kind a
// transaction of its own led by its control byte, so that a long run may be cut
// into pieces each led by it again. These controllers are 8-bit and are not
// read back over I2C here.
#pragma once

#include <cstdint>
#include <vector>

#include "morvane/kinds/link.h"

namespace morvane {

class ControlByteLink final : public Link {
public:
    ControlByteLink(Bus& bus, std::uint8_t address) : bus_(bus), address_(address) {}

    void instruction(std::uint8_t value) override { add(false, value); }
    void data(std::uint8_t value) override { add(true, value); }
    int interfaceWidth() const override { return 8; }
    void wakeUp(std::uint8_t) override {}  // its controller wakes by its own reset
    std::size_t dataFitting(std::size_t budget) const override;
    Costs costs() const override;
    BusResult flush() override;
    BusResult setUp() override { return {}; }
    ControllerReader* reader() override { return nullptr; }

private:
    struct Run {
        bool data;
        std::vector<std::uint8_t> bytes;
    };
    void add(bool data, std::uint8_t value);

    Bus& bus_;
    std::uint8_t address_;
    std::vector<Run> runs_;
};

}  // namespace morvane
