// A way to the module: I2C transactions on one bus, to any slave on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace morvane {

enum class BusStatus {
    done,      // the slave took every byte
    noAnswer,  // nothing acknowledged the address
    gone,      // the bus itself went away (a closed peer, an unplugged adapter)
    failed,    // anything else: the bus is dropped and reached anew later
};

struct BusResult {
    BusStatus status = BusStatus::done;
    std::string line;  // what failed, for the user; empty when done
    explicit operator bool() const { return status == BusStatus::done; }
};

class Bus {
public:
    // The most bytes one transaction carries: i2c-dev's limit on one write.
    static constexpr std::size_t kMaxTransaction = 8192;

    explicit Bus(std::string device) : device_(std::move(device)) {}
    virtual ~Bus() = default;

    const std::string& device() const { return device_; }

    // Sends bytes in order, in as few transactions as the limit allows; with a
    // lead, each transaction starts with it (a register's address).
    BusResult send(std::uint8_t address, std::span<const std::uint8_t> bytes,
                   std::optional<std::uint8_t> lead = std::nullopt);

    // One write transaction of at most kMaxTransaction bytes.
    virtual BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) = 0;
    // One read transaction: into.size() bytes, at most kMaxTransaction.
    virtual BusResult read(std::uint8_t address, std::span<std::uint8_t> into) = 0;

private:
    std::string device_;
};

struct OpenedBus {
    OpenedBus() = default;
    OpenedBus(std::unique_ptr<Bus> opened, std::string why)
        : bus(std::move(opened)), error(std::move(why)) {}

    std::unique_ptr<Bus> bus;
    std::string error;               // why there is no bus
    std::uint8_t address = 0;        // where the display answers on it
    std::vector<std::string> notes;  // what to say once about how it was found
};

// The line an i2c-tools user would act on: device, address, reason.
std::string failureLine(const std::string& device, const std::string& action, std::uint8_t address,
                        const std::string& reason);
BusResult busFailure(BusStatus status, const std::string& device, const std::string& action,
                     std::uint8_t address, int error);

}  // namespace morvane
