// A Linux i2c-dev adapter (/dev/i2c-N): one write() is one I2C write transaction.
#pragma once

#include <string>

#include "bus.h"
#include "unique_fd.h"

namespace morvane {

class I2cDevBus final : public Bus {
public:
    static OpenedBus open(const std::string& device, std::uint8_t address);

private:
    I2cDevBus(std::string device, std::uint8_t address, UniqueFd fd)
        : device_(std::move(device)), address_(address), fd_(std::move(fd)) {}
    std::string transaction(std::span<const std::uint8_t> bytes) override;

    std::string device_;
    std::uint8_t address_;
    UniqueFd fd_;
};

}  // namespace morvane
