// Command chips at a backpack's addresses, as their datasheets describe them,
// for a test's bus (testing_support::ModuleBus::addDevice): each keeps what it
// was sent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "lcdsim/model/bus_device.h"

namespace testing_support {

// The Vishay VEML6070 UV sensor: a byte written at 0x38 is its command
// register (bit 0 SD, shutdown; bit 5 ACK; bits 2-3 the integration time; bit
// 1 reserved, 1); a read at 0x38 gives its count's low byte, at 0x39 its high
// byte, repeated over a longer read.
class Veml6070 final : public lcd::BusDevice {
public:
    explicit Veml6070(std::uint16_t count) : count_(count) {}
    bool answers(std::uint8_t address, bool read) const override {
        return address == 0x38 || (address == 0x39 && read);
    }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        commands.insert(commands.end(), bytes.begin(), bytes.end());
    }
    std::uint8_t read(std::uint8_t address) override {
        return static_cast<std::uint8_t>(address == 0x39 ? count_ >> 8 : count_);
    }
    void powerOn() override {}

    bool shutDown() const {
        return std::any_of(commands.begin(), commands.end(), [](std::uint8_t c) { return c & 1; });
    }

    std::vector<std::uint8_t> commands;  // every byte written, in order

private:
    std::uint16_t count_;
};

}  // namespace testing_support
