// A way to the module: I2C transactions on one bus, to any slave on it.
#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "morvane/buses/lock_handle.h"
#include "wire/framing.h"

namespace morvane {

enum class BusStatus {
    done,      // the slave took every byte
    noAnswer,  // nothing acknowledged the address
    tooLong,   // the adapter refused the write for its length, before any start condition
    gone,      // the bus itself went away (a closed peer, an unplugged adapter)
    failed,    // anything else: the bus is dropped and reached anew later
};

// What was being done to the display when a bus failed.
enum class Step { open, connect, refuse, reach, select, write, read };

// Why, as plain values; morvane/messages/messages.h words it.
enum class Cause {
    system,          // errno says
    noAnswerInTime,  // the other end kept silent for `waited`
    nonsense,        // the virtual display's answer was not one
    notABus,         // the device named is neither an adapter nor a socket
    phrase,          // a phrase from the checks of a path (wire/)
    noProc,          // /proc is not mounted, and the socket is reached through it
    stuck,           // a transfer timed out: the bus itself does not answer
    displayFull,     // the virtual display serves all the programs it takes
    noBridge,        // no bridge MORVANE_DEVICE names is plugged in
    heldByKernel,    // the bridge's kernel driver holds it (phrase: its i2c-dev adapter, if any)
};

struct BusError {
    std::string device;
    std::string adapterName;  // the kernel's name for an i2c-dev adapter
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

    explicit Bus(std::string device, std::string name = {})
        : device_(std::move(device)), name_(std::move(name)) {}
    virtual ~Bus() = default;

    const std::string& device() const { return device_; }
    // The kernel's name for an i2c-dev adapter; empty for the virtual display.
    const std::string& name() const { return name_; }

    // Sends bytes in order, in as few transactions as the bus takes; with a
    // lead, each transaction starts with it (a register's address); cut only
    // between units of that many bytes (a port value's bytes stay together). A write
    // refused for its length is sent again in shorter pieces, and the longest
    // the adapter takes is learned on the way (see LengthLimit).
    BusResult send(std::uint8_t address, std::span<const std::uint8_t> bytes,
                   std::optional<std::uint8_t> lead = std::nullopt, std::size_t unit = 1);

    // The longest write learned since the last call, once: to be said.
    std::optional<std::size_t> takeLearnedLimit() { return std::exchange(learned_, {}); }
    // Writes refused for their length so far.
    int refusals() const { return refusals_; }

    // One write transaction of at most longestWrite() bytes.
    virtual BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) = 0;
    // One read transaction: into.size() bytes, at most kMaxTransaction.
    virtual BusResult read(std::uint8_t address, std::span<std::uint8_t> into) = 0;
    // Whether a read may be longer than one byte (an SMBus host reads one at a time).
    virtual bool readsMany() const { return true; }

    // The lock file other programs driving the display at address lock too
    // (morvane/buses/exclusion.h); kNoLock where there is none.
    virtual LockHandle lockFile(std::uint8_t /*address*/) { return kNoLock; }
    // Another program has held the display at address for the whole limit,
    // and no unit has had the lock since (morvane/buses/turn.h).
    bool othersStalled(std::uint8_t address) const { return othersStalled_.test(address & 0x7F); }
    void setOthersStalled(std::uint8_t address, bool stalled) {
        othersStalled_.set(address & 0x7F, stalled);
    }

protected:
    // The longest write the bus takes: what it says it can do, or has been learned.
    virtual std::size_t longestWrite() const { return kMaxTransaction; }
    // What is known of the longest write the adapter takes, and what is being found out.
    struct LengthLimit {
        std::size_t fits = 0;                // the longest write that went
        std::optional<std::size_t> refused;  // the shortest refused for its length
        std::optional<std::size_t> learned;  // the longest it takes, once found
    };
    // Called at each change, so that a bus may keep it beyond itself.
    virtual void rememberLimit(const LengthLimit&) {}
    LengthLimit length_;

    BusResult failure(BusStatus status, Step step, std::uint8_t address, int error) const {
        BusResult result{status, systemError(device_, step, address, error)};
        result.error.adapterName = name_;
        return result;
    }

private:
    // The length to try next: the bus's longest, or, while a limit is being
    // learned, halfway between the longest that went and the shortest refused.
    std::size_t nextLength(std::size_t wanted) const;

    std::string device_;
    std::string name_;
    // After a write of length that went (or not): learns the limit when the gap
    // between the two closes.
    void note(std::size_t length, bool went);

    std::optional<std::size_t> learned_;  // not said yet
    int refusals_ = 0;
    std::bitset<128> othersStalled_;
};

// A register chip's read: a lone pointer byte, then what follows it. To a
// PCF8574 the byte is its port's state, and the read its pins.
BusResult readFrom(Bus& bus, std::uint8_t address, std::uint8_t pointer,
                   std::span<std::uint8_t> into);

// A bus reached, or why not.
struct OpenResult {
    std::unique_ptr<Bus> bus;
    BusError error;  // when there is no bus
};

}  // namespace morvane
