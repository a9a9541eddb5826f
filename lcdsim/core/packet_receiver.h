// The bus as the virtual display sees it (wire/framing.h): each packet is one I2C
// transaction, and each gets an answer. The module answers its own address, other
// devices on the bus (not displays) answer theirs, and the rest goes to nobody.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "lcdsim/model/module.h"

namespace lcd {

class PacketReceiver {
public:
    // extraDevices: addresses where something that is not a display acknowledges:
    // it takes every byte written and ignores it, and reads give 0xFF.
    explicit PacketReceiver(std::uint8_t address, std::set<std::uint8_t> extraDevices = {},
                            wire::Board board = {})
        : module_(board), address_(address), extraDevices_(std::move(extraDevices)) {}

    // A bare MCP23017 at address, as on an I/O board: its pins wired to nothing.
    void addBareMcp23017(std::uint8_t address) { bareChips_.try_emplace(address); }

    // One request in; its answer, to send back to the client that asked.
    std::vector<std::uint8_t> take(std::span<const std::uint8_t> packet);

    Module& module() { return module_; }
    const Module& module() const { return module_; }
    std::uint8_t address() const { return address_; }
    const std::set<std::uint8_t>& extraDevices() const { return extraDevices_; }
    const std::map<std::uint8_t, Mcp23017>& bareChips() const { return bareChips_; }
    // Every address but the display's where something answers.
    std::set<std::uint8_t> otherDevices() const;
    std::uint64_t transactions() const { return transactions_; }
    std::uint64_t bytes() const { return bytes_; }
    // The last address that a write went to and nothing answered.
    std::optional<std::uint8_t> unanswered() const { return unanswered_; }

private:
    Module module_;
    std::uint8_t address_;
    std::set<std::uint8_t> extraDevices_;
    std::map<std::uint8_t, Mcp23017> bareChips_;
    std::uint64_t transactions_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint8_t> unanswered_;
};

}  // namespace lcd
