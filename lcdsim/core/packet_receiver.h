// The bus as the virtual display sees it (wire/framing.h): each packet is one I2C
// transaction, and each gets an answer. The module answers its own address; the
// rest goes to nobody, as on a real bus.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lcdsim/model/module.h"

namespace lcd {

class PacketReceiver {
public:
    explicit PacketReceiver(std::uint8_t address, wire::Board board = {})
        : module_(board), address_(address) {}

    // One request in; its answer, to send back to the client that asked.
    std::vector<std::uint8_t> take(std::span<const std::uint8_t> packet);

    Module& module() { return module_; }
    const Module& module() const { return module_; }
    std::uint8_t address() const { return address_; }
    std::uint64_t transactions() const { return transactions_; }
    std::uint64_t bytes() const { return bytes_; }
    // The last address that a write went to and nothing answered.
    std::optional<std::uint8_t> unanswered() const { return unanswered_; }

private:
    Module module_;
    std::uint8_t address_;
    std::uint64_t transactions_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint8_t> unanswered_;
};

}  // namespace lcd
