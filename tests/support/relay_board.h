// A relay board: eight active-low relays on a PCF8574 (0x20-0x27) or PCF8574A
// (0x38-0x3F), a relay on while its pin is low. Nothing on the board drives a
// pin, so every read gives the latch. Every level the port takes is kept, in
// the order of the bus's transactions, beside each read.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "lcdsim/model/bus_device.h"

namespace testing_support {

class RelayBoard final : public lcd::BusDevice {
public:
    struct Step {
        bool read = false;     // a read transaction; otherwise one byte written
        std::uint8_t latch{};  // the pins after the step
    };

    explicit RelayBoard(std::uint8_t address, std::uint8_t latch = 0xFF)
        : address_(address), latch_(latch) {
        steps.push_back({false, latch});
    }
    bool answers(std::uint8_t address, bool) const override { return address == address_; }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        for (const std::uint8_t byte : bytes) {
            latch_ = byte;  // a PCF8574 takes each byte as its port
            steps.push_back({false, latch_});
        }
    }
    void startRead(std::uint8_t) override { steps.push_back({true, latch_}); }
    std::uint8_t read(std::uint8_t) override { return latch_; }
    void powerOn() override { latch_ = 0xFF; }

    std::uint8_t latch() const { return latch_; }
    int writes() const {
        int count = 0;
        for (const Step& step : steps) {
            count += step.read ? 0 : 1;
        }
        return count - 1;  // the first step is the board as found
    }

    std::vector<Step> steps;  // the first: the pins as found

private:
    std::uint8_t address_;
    std::uint8_t latch_;
};

}  // namespace testing_support
