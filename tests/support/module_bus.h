// The tests' one bus to a module in this process, for the library's units: each
// transaction is carried out at once, on the caller's thread, by the virtual
// display's own receiving end (the module at its address, other devices where
// they are told to be, nobody elsewhere), and kept: what was written and what
// was read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "morvane/buses/bus.h"

namespace testing_support {

struct Transaction {
    std::uint8_t address = 0;
    bool read = false;
    std::vector<std::uint8_t> bytes;  // written, or read
    bool answered = true;             // something acknowledged the address

    bool operator==(const Transaction&) const = default;
};

// "w38 08 0c", "r38 ff", "w27 -" (nothing answered): one transaction a line, to compare
// and to print.
std::string transcript(const Transaction& t);
std::string transcript(std::span<const Transaction> transactions);

class ModuleBus final : public morvane::Bus {
public:
    // A receiver of its own: the module at address, other devices where they are told to be.
    explicit ModuleBus(std::uint8_t address = 0x38, wire::Board board = {},
                       std::set<std::uint8_t> otherDevices = {}, std::string device = "module bus");
    // The test's own receiver, set up as it needs; readsMany false: an SMBus
    // host's, a byte a read.
    explicit ModuleBus(lcd::PacketReceiver& receiver, bool readsMany = true,
                       std::string device = "/dev/i2c-1");
    ModuleBus(const ModuleBus&) = delete;
    ModuleBus& operator=(const ModuleBus&) = delete;

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    bool readsMany() const override { return readsMany_; }

    lcd::PacketReceiver& receiver() { return receiver_; }
    lcd::Module& module() { return receiver_.module(); }
    // Another device on the bus, beside the module.
    void addDevice(std::unique_ptr<lcd::BusDevice> device) {
        receiver_.addDevice(std::move(device));
    }
    const std::vector<Transaction>& transactions() const { return transactions_; }
    // The transactions since the last call.
    std::vector<Transaction> takeTransactions();

    // Every write's bytes, by the address it went to.
    std::map<std::uint8_t, std::vector<std::vector<std::uint8_t>>> writes;
    // Called before each transaction reaches the bus (its bytes, for a read, still to come).
    std::function<void(const Transaction&)> beforeEach;

private:
    morvane::BusResult answer(std::uint8_t address, morvane::Step step,
                              std::span<const std::uint8_t> request, Transaction& kept,
                              std::span<std::uint8_t> into);

    std::unique_ptr<lcd::PacketReceiver> own_;
    lcd::PacketReceiver& receiver_;
    bool readsMany_ = true;
    std::vector<Transaction> transactions_;
};

}  // namespace testing_support
