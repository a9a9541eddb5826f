// A way to the module: I2C transactions on one bus, to any slave on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "wire/framing.h"

namespace morvane {

enum class BusStatus {
    done,      // the slave took every byte
    noAnswer,  // nothing acknowledged the address
    gone,      // the bus itself went away (a closed peer, an unplugged adapter)
    failed,    // anything else: the bus is dropped and reached anew later
};

// What was being done to the display when a bus failed.
enum class Step { open, connect, refuse, reach, select, write, read };

// Why, as plain values; morvane/messages.h words it.
enum class Cause {
    system,          // errno says
    noAnswerInTime,  // the other end kept silent for `waited`
    nonsense,        // the virtual display's answer was not one
    notABus,         // the device named is neither an adapter nor a socket
    phrase,          // a phrase from the checks of a path (wire/)
    noProc,          // /proc is not mounted, and the socket is reached through it
};

struct BusError {
    std::string device;
    Step step = Step::write;
    std::uint8_t address = 0;
    Cause cause = Cause::system;
    int error = 0;                       // errno, for Cause::system
    std::chrono::milliseconds waited{};  // for Cause::noAnswerInTime
    std::string phrase;                  // for Cause::phrase
};

struct BusResult {
    BusStatus status = BusStatus::done;
    BusError error;  // what failed; unused when done
    explicit operator bool() const { return status == BusStatus::done; }
};

BusError systemError(const std::string& device, Step step, std::uint8_t address, int error);

class Bus {
public:
    // The most bytes one transaction carries: i2c-dev's limit on one message.
    static constexpr std::size_t kMaxTransaction = wire::framing::kMaxBytes;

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

protected:
    BusResult failure(BusStatus status, Step step, std::uint8_t address, int error) const {
        return {status, systemError(device_, step, address, error)};
    }

private:
    std::string device_;
};

// A bus reached, or why not.
struct Opened {
    std::unique_ptr<Bus> bus;
    BusError error;  // when there is no bus
};

}  // namespace morvane
