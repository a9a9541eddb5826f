// A way to the module: I2C write transactions to one slave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace morvane {

class Bus {
public:
    // The most bytes one transaction carries: i2c-dev's limit on one write.
    static constexpr std::size_t kMaxTransaction = 8192;

    virtual ~Bus() = default;

    // Sends bytes in order, in as few transactions as the limit allows.
    // Returns an empty string, or the line that says what failed.
    std::string send(std::span<const std::uint8_t> bytes);

protected:
    virtual std::string transaction(std::span<const std::uint8_t> bytes) = 0;
};

struct OpenedBus {
    std::unique_ptr<Bus> bus;
    std::string error;  // why there is no bus
};

// The line an i2c-tools user would act on: device, address, reason.
std::string failureLine(const std::string& device, const std::string& action, std::uint8_t address,
                        const std::string& reason);
std::string busFailure(const std::string& device, const std::string& action, std::uint8_t address,
                       int error);

}  // namespace morvane
