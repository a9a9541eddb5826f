// A Linux i2c-dev adapter (/dev/i2c-N): one write() or read() is one I2C
// transaction with the slave last selected with I2C_SLAVE.
#pragma once

#include <optional>
#include <string>

#include "morvane/bus.h"
#include "wire/unique_fd.h"

namespace morvane {

class I2cDevBus final : public Bus {
public:
    // address only names the display in a failure to open.
    static Opened open(const std::string& device, std::uint8_t address);

private:
    I2cDevBus(std::string device, wire::UniqueFd fd) : Bus(std::move(device)), fd_(std::move(fd)) {}
    BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    BusResult select(std::uint8_t address);

    wire::UniqueFd fd_;
    std::optional<std::uint8_t> selected_;
};

}  // namespace morvane
